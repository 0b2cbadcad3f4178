/*
 * Adapts standard Qt widgets by overriding their painting and input handling, and converts between
 * slider positions and spreads on a logarithmic scale. The sliders and spin boxes take their
 * limits from a ControlRange, while a radio group numbers its buttons by item index and reports
 * each choice through one signal. The picture view owns its picture and paints straight from the
 * picture's memory, repainting whenever the picture calls its hook.
 */
#include "app/controls.h"

#include <QApplication>
#include <QButtonGroup>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QStyleOptionSlider>
#include <QStylePainter>
#include <algorithm>
#include <cmath>

#include "canvas/picture.h"

TrackBar::TrackBar(const ControlRange& range, QWidget* parent) : QSlider(Qt::Horizontal, parent) {
    // The range comes before the value, because Qt holds a value within the current range: with
    // the default 0 to 99, a start of 300 would become 99.
    setRange(range.low, range.high);
    setValue(range.start);
    setSingleStep(range.step);
    // The page keys move by 2 whatever range.step is, so on a slider with a step of 10 they move
    // less than an arrow key.
    setPageStep(2);
    setTickPosition(QSlider::NoTicks);
}

void TrackBar::setSliderVisible(bool visible) {
    if (visible == slider_visible_) return;
    slider_visible_ = visible;
    update();
}

void TrackBar::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionSlider option;
    initStyleOption(&option);
    option.subControls = QStyle::SC_SliderGroove;
    // Leaving out the handle only stops the style from painting it; the slider keeps its value and
    // still takes input.
    if (slider_visible_) option.subControls |= QStyle::SC_SliderHandle;
    painter.drawComplexControl(QStyle::CC_Slider, option);
}

// Equal steps multiply the spread by equal ratios. With high / low = 1e7, one step is 1e7^(1/814),
// about 1.02, and position 407 gives low times about 3162. The long double divisor also keeps
// position / steps from being an integer division.
double spread_at_position(int position, double low, double high) {
    const long double steps = page_controls::own_spread.high;
    return low * std::pow(static_cast<long double>(high) / low, position / steps);
}

int position_of_spread(double spread, double low, double high) {
    const long double steps = page_controls::own_spread.high;
    const long double at = std::log(spread / static_cast<long double>(low)) /
                           std::log(high / static_cast<long double>(low)) * steps;
    // NaN, as from 0 / 0 when spread, low and high are equal, has to be caught first, since clamp
    // would let it through. A spread of 0 gives minus infinity and ends at position 0.
    return std::isnan(at) ? 0 : canvas::pixel(std::clamp<long double>(at, 0, steps));
}

SpinEdit::SpinEdit(const ControlRange& range, QWidget* parent) : QSpinBox(parent) {
    setRange(range.low, range.high);
    setSingleStep(range.step);
    setValue(range.start);
    // Only the line edit is read-only; making the whole spin box read-only would disable its
    // arrows too.
    lineEdit()->setReadOnly(true);
}

void SpinEdit::setColour(Colour colour) {
    colour_ = colour;
    QPalette p = palette();
    // The colours come from the application's palette, because the widget's own Base may already
    // be the face colour and could not bring the window colour back.
    const QPalette standard = QApplication::palette(this);
    p.setColor(QPalette::Base, colour == Colour::Window ? standard.color(QPalette::Base)
                                                        : standard.color(QPalette::Window));
    setPalette(p);
}

void SpinEdit::keyPressEvent(QKeyEvent* event) {
    // QSpinBox would move ten steps on a page key; the ignored event goes on to the parent
    // instead.
    if (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown) {
        event->ignore();
        return;
    }
    QSpinBox::keyPressEvent(event);
}

void SpinEdit::wheelEvent(QWheelEvent* event) { event->ignore(); }

RadioGroup::RadioGroup(const QString& caption, const QStringList& items, QWidget* parent)
    : QGroupBox(caption, parent), buttons_(new QButtonGroup(this)) {
    // The id of each button is its item index, which ItemIndex(), setItemIndex() and item() rely
    // on.
    for (int i = 0; i < items.size(); ++i)
        buttons_->addButton(new QRadioButton(items[i], this), i);
    connect(buttons_, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        // A change of choice toggles two buttons, the old one off and the new one on; only the
        // second is reported.
        if (checked) emit itemChosen(id);
    });
}

// The items share the height below the caption evenly, each in its own band,
// as tightly as the fixed size of the group asks.
void RadioGroup::resizeEvent(QResizeEvent* event) {
    QGroupBox::resizeEvent(event);
    const QRect area = contentsRect().adjusted(6, 0, -2, -2);
    const int n = static_cast<int>(buttons_->buttons().size());
    for (int i = 0; i < n; ++i) {
        // Multiplying before dividing spreads the remainder without gaps: 100 pixels for 3 items
        // give bands from 0, 33 and 66, the last ending at 100.
        const int top = area.top() + area.height() * i / n;
        const int bottom = area.top() + area.height() * (i + 1) / n;
        buttons_->button(i)->setGeometry(area.left(), top, area.width(), bottom - top);
    }
}

int RadioGroup::ItemIndex() const { return buttons_->checkedId(); }

void RadioGroup::setItemIndex(int index) {
    // An index without a button, -1 included, leaves the choice as it is. Checking a button that
    // was not checked emits itemChosen.
    if (auto* button = buttons_->button(index)) button->setChecked(true);
}

QRadioButton* RadioGroup::item(int index) const {
    return qobject_cast<QRadioButton*>(buttons_->button(index));
}

ImageView::ImageView(int width, int height, QWidget* parent)
    : QWidget(parent), picture_(std::make_unique<canvas::Picture>(width, height)) {
    setAttribute(Qt::WA_StaticContents);
    // This promises Qt that paintEvent() fills the whole widget, so both of its branches must
    // cover it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFixedSize(width, height);
    picture_->set_repaint_hook([this] { repaint(); });
}

// Defined here because the header only declares canvas::Picture, and unique_ptr needs the complete
// type to delete it.
ImageView::~ImageView() = default;

void ImageView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!picture_->has_bitmap()) {
        painter.fillRect(rect(), palette().color(QPalette::Window));
        return;
    }
    // Nearest neighbour at any scale factor: every picture pixel stays a sharp block.
    painter.drawImage(QRect(0, 0, picture_->width(), picture_->height()), view());
}

QImage ImageView::image() const { return view().copy(); }

// The QImage borrows the picture's memory at 4 bytes a pixel and must not outlive it; image()
// makes a deep copy for callers.
QImage ImageView::view() const {
    return QImage(reinterpret_cast<const uchar*>(picture_->bits()), picture_->width(),
                  picture_->height(), picture_->width() * 4, QImage::Format_RGB32);
}

void set_screen_cursor(ScreenCursor cursor) {
    if (cursor == ScreenCursor::HourGlass) {
        // Qt stacks override cursors. Changing the top one keeps repeated HourGlass calls from
        // piling up, and Default empties the stack however deep it is.
        if (QApplication::overrideCursor())
            QApplication::changeOverrideCursor(Qt::WaitCursor);
        else
            QApplication::setOverrideCursor(Qt::WaitCursor);
        return;
    }
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}
