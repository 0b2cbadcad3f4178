// Thin adapters that give Qt widgets the few behaviours the workbench's
// controls need and Qt lacks. Everything else is the standard widget.
#pragma once

#include <QGroupBox>
#include <QImage>
#include <QSlider>
#include <QSpinBox>
#include <QStringList>
#include <QWidget>
#include <memory>

#include "app/control_ranges.h"

class QButtonGroup;
class QRadioButton;

namespace canvas {
class Picture;
}

// A horizontal slider whose thumb can be hidden while the bar stays visible.
class TrackBar : public QSlider {
    Q_OBJECT
  public:
    // At the range's start, moved by its step with the arrow keys.
    TrackBar(const ControlRange& range, QWidget* parent);

    bool sliderVisible() const { return slider_visible_; }
    void setSliderVisible(bool visible);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    bool slider_visible_ = true;
};

// The spread at a position of the own-samples slider over the spreads
// [low, high] a user can set: low (high / low)^(position / steps); and the
// position nearest to a spread, on that scale, held within the slider.
double spread_at_position(int position, double low, double high);
int position_of_spread(double spread, double low, double high);

// A spin box that changes only through its arrows (buttons or arrow keys),
// by its step: no typing, no page keys, no wheel.
class SpinEdit : public QSpinBox {
    Q_OBJECT
  public:
    enum class Colour { Window, BtnFace };

    SpinEdit(const ControlRange& range, QWidget* parent);

    Colour colour() const { return colour_; }
    void setColour(Colour colour);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    Colour colour_ = Colour::Window;
};

// A titled group of radio buttons in one column; ItemIndex is -1 until an
// item is chosen. itemChosen fires whenever an item becomes checked, by the
// mouse, the keyboard, accessibility or code.
class RadioGroup : public QGroupBox {
    Q_OBJECT
  public:
    RadioGroup(const QString& caption, const QStringList& items, QWidget* parent);

    int ItemIndex() const;
    void setItemIndex(int index);
    QRadioButton* item(int index) const;

  signals:
    void itemChosen(int index);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    QButtonGroup* buttons_;
};

// Owns a picture and shows it 1:1 from its retained pixels (the face colour
// until the first drawing); the picture's update() repaints it at once.
class ImageView : public QWidget {
    Q_OBJECT
  public:
    ImageView(int width, int height, QWidget* parent);
    ~ImageView() override;

    canvas::Picture& picture() { return *picture_; }
    // A copy of exactly the picture's W x H pixels.
    QImage image() const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    // The picture's pixels seen as an image, without a copy.
    QImage view() const;

    std::unique_ptr<canvas::Picture> picture_;
};

// The cursor shown over every window of the program.
enum class ScreenCursor { Default, HourGlass };
void set_screen_cursor(ScreenCursor cursor);
