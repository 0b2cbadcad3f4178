// Where every control of the main window stands, with its caption, range
// and accessible name: the window's design size, 487 x 184.
#include <QCheckBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <algorithm>

#include "app/control_ranges.h"
#include "app/controls.h"
#include "app/main_window.h"
#include "numerics/montecarlo.h"

namespace {

// The first of the faces the machine has, else the platform's own face of
// that kind, at the given character height. The window's sizes were made for
// the first face; the second is the stand-in the package brings, chosen
// because every caption fits the room its control gives it.
QFont face(const QStringList& families, int pixel_height, QFontDatabase::SystemFont fallback) {
    // Families are tried in list order and the first one installed wins. With none installed, only
    // the family name of the system font is taken, since the size set below replaces its own.
    const auto found = std::find_if(families.begin(), families.end(), QFontDatabase::hasFamily);
    QFont font(found != families.end() ? *found : QFontDatabase::systemFont(fallback).family());
    // A size in pixels rather than points keeps the text in step with geometry that is also given
    // in pixels.
    font.setPixelSize(pixel_height);
    return font;
}

// Hands back the same pointer with its own type, so a control can be created, named, placed and
// stored in one expression. Left and top count from the parent's corner, and the parent given at
// construction owns the widget.
template <class Widget>
Widget* place(Widget* widget, const char* name, int left, int top, int width, int height) {
    widget->setObjectName(name);
    widget->setGeometry(left, top, width, height);
    return widget;
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption, int left, int top,
                    int width, int height) {
    auto* b = place(new QPushButton(caption, parent), name, left, top, width, height);
    b->setAccessibleName(caption);
    return b;
}

// The height is fixed at 17 pixels. The tick is set before the constructor reaches
// connect_handlers and follow_controls, so setting it here starts no redraw.
QCheckBox* check_box(QWidget* parent, const char* name, const QString& caption, bool checked,
                     int left, int top, int width) {
    auto* box = place(new QCheckBox(caption, parent), name, left, top, width, 17);
    box->setAccessibleName(caption);
    box->setChecked(checked);
    return box;
}

QGroupBox* group_box(QWidget* parent, const char* name, const QString& caption, int left, int top,
                     int width, int height) {
    auto* group = place(new QGroupBox(caption, parent), name, left, top, width, height);
    group->setAccessibleName(caption);
    return group;
}

// The number of items is deduced from the array. Their order matters: the handlers compare the
// chosen index with fixed numbers, so moving an item changes what is drawn for it.
template <std::size_t n>
RadioGroup* radio_group(QWidget* parent, const char* name, const QString& caption,
                        const std::array<const char*, n>& items, int left, int top, int width,
                        int height) {
    QStringList captions;
    for (const char* item : items)
        captions << item;
    auto* group = place(new RadioGroup(caption, captions, parent), name, left, top, width, height);
    group->setAccessibleName(caption);
    return group;
}

// Labels size themselves to their text and keep no fixed accessible name, so
// a label whose text changes is announced with its new text.
QLabel* label(QWidget* parent, const char* name, const QString& text, int left, int top) {
    // No layout manages these labels, so each must be sized explicitly, here and again after its
    // text or font changes.
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    l->move(left, top);
    l->adjustSize();
    return l;
}

// A track bar or spin edit is known by the text of the label beside it.
void name_by_label(QWidget* control, QLabel* label) {
    // The accessible name is a copy of the text at this moment; a later change of the label's text
    // would not reach the control.
    label->setBuddy(control);
    control->setAccessibleName(label->text());
}

// Links neighbours pairwise: {a, b, c} sets b after a, then c after b. The list needs at least one
// widget, because the loop looks one past the first before it tests for the end; with exactly one,
// nothing is linked.
void chain_tab_order(std::initializer_list<QWidget*> order) {
    for (auto it = order.begin(); it + 1 != order.end(); ++it)
        QWidget::setTabOrder(*it, *(it + 1));
}

}  // namespace

// Runs before the rest of the constructor, which adds actions, tooltips and connections to the
// controls made here. The font comes first because children inherit it and the labels measure
// their text as they are built.
void TForm1::build_pages() {
    setFont(face({"MS Sans Serif", "Carlito"}, 11, QFontDatabase::GeneralFont));
    setFixedSize(487, 184);

    // One pixel taller than the window, so the bottom row of the tab widget is cut off.
    PageControl1 = place(new QTabWidget(this), "PageControl1", 0, 0, 487, 185);
    TabSheet1 = new QWidget;
    TabSheet2 = new QWidget;
    TabSheet3 = new QWidget;
    // This order must match page_items, which finds a page's radio group by tab index: 0 gives
    // RadioGroup2, 1 gives RadioGroup1 and 2 gives RadioGroup3.
    const std::pair<QWidget*, const char*> pages[] = {
        {TabSheet1, "Discrete"}, {TabSheet2, "Monte Carlo"}, {TabSheet3, "Continuous"}};
    for (int i = 0; i < 3; ++i) {
        const auto& [page, caption] = pages[i];
        page->setObjectName(QStringLiteral("TabSheet%1").arg(i + 1));
        page->setAccessibleName(caption);
        // The pages are created without a parent and the tab widget takes them over here. Doing so
        // before the controls are built lets their labels inherit the window's font before they
        // size themselves.
        PageControl1->addTab(page, caption);
    }
    // A child of the window and not of a page, so it stays in view whichever tab is chosen.
    Button1 = button(this, "Button1", "__", 432, 0, 19, 17);
    Button1->raise();  // over the right end of the row of tabs

    build_discrete_page();
    build_monte_carlo_page();
    build_continuous_page();
    PageControl1->setCurrentWidget(TabSheet2);
    QWidget::setTabOrder(PageControl1, Button1);
}

// No item of RadioGroup2 is chosen here, unlike RadioGroup1 on the Monte Carlo page; draw_discrete
// still runs its set-up when none is selected.
void TForm1::build_discrete_page() {
    using namespace page_controls;
    QWidget* page = TabSheet1;
    Button2 = button(page, "Button2", "Show Graphics", 8, 8, 89, 25);
    GroupBox2 = group_box(page, "GroupBox2", " Function ", 24, 40, 65, 89);
    // draw_discrete adds 1 for this box and 2 for the next, so the starting ticks give mode 1 and
    // both ticked give 3.
    CheckBox6 = check_box(GroupBox2, "CheckBox6", "Exact", true, 8, 24, 97);
    CheckBox7 = check_box(GroupBox2, "CheckBox7", "Sense", false, 8, 48, 97);
    TrackBar1 = place(new TrackBar(discrete_spread, page), "TrackBar1", 248, 96, 185, 33);
    TrackBar7 = place(new TrackBar(samples_distance, page), "TrackBar7", 248, 48, 185, 33);
    SpinEdit3 = place(new SpinEdit(stops_count, page), "SpinEdit3", 368, 8, 57, 22);
    RadioGroup2 =
        radio_group(page, "RadioGroup2", " Sensing of :  ", sensed_items, 112, 8, 129, 121);
    Label10 = label(page, "Label10", "Number of samples : ", 256, 8);
    Label8 = label(page, "Label8", "Samples Distance : ", 256, 32);
    Label3 = label(page, "Label3", "Fuzzyness (spread) : ", 256, 80);
    name_by_label(SpinEdit3, Label10);
    name_by_label(TrackBar7, Label8);
    name_by_label(TrackBar1, Label3);
    // Tab follows this list and not the screen: the spread slider at the bottom comes before the
    // distance slider and the count above it.
    chain_tab_order({Button2, GroupBox2, TrackBar1, TrackBar7, SpinEdit3, RadioGroup2});
    chain_tab_order({CheckBox6, CheckBox7});
}

void TForm1::build_monte_carlo_page() {
    using namespace page_controls;
    using montecarlo::derived_functions;
    QWidget* page = TabSheet2;
    Button5 = button(page, "Button5", "Monte Carlo Method", 8, 8, 121, 25);
    GroupBox1 = group_box(page, "GroupBox1", " Derived Functions ", 168, 40, 161, 105);
    // A box's place is its type number: derived_boxes lists them in this order and draw_derived
    // passes the index on, so CheckBox3 must carry caption 2.
    CheckBox1 = check_box(GroupBox1, "CheckBox1", derived_functions[0].caption, true, 8, 16, 145);
    CheckBox2 = check_box(GroupBox1, "CheckBox2", derived_functions[1].caption, false, 8, 32, 145);
    CheckBox3 = check_box(GroupBox1, "CheckBox3", derived_functions[2].caption, false, 8, 48, 145);
    CheckBox4 = check_box(GroupBox1, "CheckBox4", derived_functions[3].caption, false, 8, 64, 137);
    CheckBox5 = check_box(GroupBox1, "CheckBox5", derived_functions[4].caption, false, 8, 80, 145);
    Button6 = button(page, "Button6", "Display Derived Functions : ", 16, 112, 145, 25);
    RadioGroup1 = radio_group(page, "RadioGroup1", " Monte Carlo Test Function ", test_functions, 8,
                              40, 153, 57);
    // A run therefore has a test function from the start. The handlers are not yet connected, so
    // RadioGroup1Click does not run.
    RadioGroup1->setItemIndex(0);
    TrackBar2 = place(new TrackBar(monte_carlo_spread, page), "TrackBar2", 256, 8, 153, 25);
    // Own samples' spread in the slider's place, and typed exactly beside it.
    own_spread_slider = place(new TrackBar(own_spread, page), "OwnSpreadSlider", 256, 8, 153, 25);
    // The slider ends at 256 + 153 = 409 and this edit at 412 + 70 = 482, inside the window's 487.
    own_spread_edit = place(new QLineEdit(page), "OwnSpreadEdit", 412, 10, 70, 20);
    // Hidden explicitly, since children otherwise appear along with their window. The casts give
    // the list a single element type.
    for (QWidget* w :
         {static_cast<QWidget*>(own_spread_slider), static_cast<QWidget*>(own_spread_edit)})
        w->hide();
    SpinEdit2 = place(new SpinEdit(samples_count, page), "SpinEdit2", 344, 72, 57, 22);
    Label4 = label(page, "Label4", "Fuzzyness (spread) : ", 160, 16);
    Label9 = label(page, "Label9", "# samples : ", 344, 56);
    // In the free corner below "# samples : ", four short lines.
    loaded_samples = place(new QLabel(page), "LoadedSamples", 336, 97, 144, 60);
    // Of fixed size, unlike the labels made by label(): 60 pixels leave 15 for each of the four
    // lines.
    loaded_samples->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    loaded_samples->hide();
    name_by_label(TrackBar2, Label4);
    name_by_label(SpinEdit2, Label9);
    // A label has one buddy, and Label4's is TrackBar2. Calling name_by_label again would take it
    // away, so only the name is copied.
    own_spread_slider->setAccessibleName(Label4->text());
    own_spread_edit->setAccessibleName(tr("Spread σ"));
    // Both spread sliders stand in the chain. Tab skips hidden widgets, so one order serves a
    // run's samples and own ones.
    chain_tab_order({Button5, GroupBox1, Button6, RadioGroup1, TrackBar2, own_spread_slider,
                     own_spread_edit, SpinEdit2});
    chain_tab_order({CheckBox1, CheckBox2, CheckBox3, CheckBox4, CheckBox5});
}

void TForm1::build_continuous_page() {
    using namespace page_controls;
    QWidget* page = TabSheet3;
    GroupBox3 = group_box(page, "GroupBox3", " Function ", 24, 48, 65, 81);
    CheckBox8 = check_box(GroupBox3, "CheckBox8", "Exact", true, 8, 24, 97);
    CheckBox9 = check_box(GroupBox3, "CheckBox9", "Sense", false, 8, 48, 97);
    TrackBar3 = place(new TrackBar(continuous_spread, page), "TrackBar3", 264, 48, 161, 25);
    // draw_continuous turns items 0 to 3 into curve numbers, 7 - 2 * item for exact and 8 - 2 *
    // item for sensed: item 0 gives 7 and 8, item 3 gives 1 and 2. Items 4 and 5 are handled
    // separately.
    RadioGroup3 =
        radio_group(page, "RadioGroup3", " Sensing of : ", continuous_items, 120, 8, 137, 129);
    Button3 = button(page, "Button3", "Show Graphics ", 8, 8, 97, 25);
    Label5 = label(page, "Label5", "Fuzzyness (spread) : ", 272, 32);
    Label1 = label(page, "Label1", ":singularities ", 264, 96);
    Label1->setFont(face({"Courier New", "Liberation Mono"}, 19, QFontDatabase::FixedFont));
    // label() measured the text in the inherited font, so the larger face needs a second fit.
    Label1->adjustSize();
    // RadioGroup3Click replaces this text, with the critical mass flow for item 5, and resizes the
    // label each time.
    Label2 = label(page, "Label2", "IHX Message Here ", 264, 120);
    name_by_label(TrackBar3, Label5);
    chain_tab_order({GroupBox3, TrackBar3, RadioGroup3, Button3});
    chain_tab_order({CheckBox8, CheckBox9});
}
