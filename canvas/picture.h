// The picture every action draws on: a W x H raster with a pen, a current
// position and a white brush, and the record of the curves drawn on it.
// Plain C++; the graphics window shows it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace canvas {

// 0xAARRGGBB with alpha always 0xFF, the layout of an RGB32 image row.
using Colour = std::uint32_t;

constexpr Colour rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return 0xFF000000u | (Colour{r} << 16) | (Colour{g} << 8) | Colour{b};
}

constexpr Colour kWhite = rgb(255, 255, 255);
constexpr Colour kBlack = rgb(0, 0, 0);

// Rounds a real to the nearest integer, ties to even, for use as a pixel
// coordinate. Values beyond the 32-bit range saturate: such a point lies far
// outside any picture and the line algorithm clips it.
int pixel(long double v);

// One point of a drawn curve: where it lies in the curve's own unit, its
// value, and the vertex it was drawn at (outside the picture it was clipped).
// A value that is NaN marks a gap: the function is undefined there, the
// point has a column but no vertex (row 0), and the curve breaks around it.
struct CurvePoint {
    double x = 0.0;
    double value = 0.0;
    int column = 0;
    int row = 0;

    bool is_gap() const { return value != value; }
};

// A curve as numbers: its name (lower case, words joined by underscores), the
// number of its colour in the colour table, and its points in drawing order.
struct Curve {
    std::string name;
    std::uint8_t colour = 15;
    std::vector<CurvePoint> points;
};

class Picture;

// Refers to a picture without keeping it: once the picture is gone, get()
// gives nullptr. A module keeps its target from one call to the next in a
// Target, which holds one of these.
class PictureHandle {
  public:
    PictureHandle() = default;
    Picture* get() const { return alive_.expired() ? nullptr : picture_; }

  private:
    friend class Picture;
    PictureHandle(Picture* picture, std::weak_ptr<const void> alive)
        : picture_(picture), alive_(std::move(alive)) {}

    Picture* picture_ = nullptr;
    std::weak_ptr<const void> alive_;
};

class Picture {
  public:
    // A negative width or height is taken as 0: a picture without pixels,
    // on which every drawing is clipped away.
    Picture(int width, int height);

    int width() const { return width_; }
    int height() const { return height_; }

    // Makes (x, y) the current position; draws nothing.
    void move_to(int x, int y);
    // Draws with the pen from the current position to (x, y), leaving out the
    // end pixel, and makes (x, y) the current position. Clipped to the picture.
    void line_to(int x, int y);
    // Sets one pixel to a colour given directly; outside the picture it does nothing.
    void set_pixel(int x, int y, Colour c);
    // Fills with the brush (white): left and top edges included, right and
    // bottom excluded. Filling the whole picture also empties its record.
    void fill_rect(int left, int top, int right, int bottom);

    // The current position: the last vertex of a polyline,
    // also when that vertex lies outside the picture.
    int pen_x() const { return pen_x_; }
    int pen_y() const { return pen_y_; }

    Colour pen_colour() const { return pen_; }
    void set_pen_colour(Colour c) { pen_ = c; }

    // Shows what has been drawn so far, at once, through the repaint hook.
    void update() const;
    void set_repaint_hook(std::function<void()> hook) { repaint_ = std::move(hook); }

    // False until the first drawing operation: until then a view shows its
    // own face colour rather than the bitmap.
    bool has_bitmap() const { return has_bitmap_; }
    // Grows with every operation that paints, so a caller can tell whether
    // anything was drawn between two moments.
    std::uint64_t revision() const { return revision_; }

    // The curves drawn since the picture was last filled whole, in drawing
    // order: what the picture shows, as numbers.
    const std::vector<Curve>& curves() const { return curves_; }
    void add_curve(Curve curve) { curves_.push_back(std::move(curve)); }

    PictureHandle handle() { return {this, alive_.token}; }

    // Outside the picture the colour is white, as if nothing were there.
    Colour pixel_at(int x, int y) const;
    const Colour* bits() const { return pixels_.data(); }

  private:
    // Lives and dies with one picture object: a copy or a move gets its own,
    // so a handle never follows pixels into another object.
    struct Lifetime {
        Lifetime() = default;
        Lifetime(const Lifetime&) {}
        Lifetime& operator=(const Lifetime&) { return *this; }
        std::shared_ptr<const void> token = std::make_shared<char>();
    };

    bool inside(std::int64_t x, std::int64_t y) const {
        return x >= 0 && y >= 0 && x < width_ && y < height_;
    }

    int width_;
    int height_;
    std::vector<Colour> pixels_;
    Colour pen_ = kBlack;
    int pen_x_ = 0;
    int pen_y_ = 0;
    bool has_bitmap_ = false;
    std::uint64_t revision_ = 0;
    std::vector<Curve> curves_;
    std::function<void()> repaint_;
    Lifetime alive_;
};

// The picture a module draws on from one call to the next, with the size it
// had when it was captured: the module draws to that size. get() gives
// nullptr once the picture is gone, and for a picture without pixels, as
// neither has anything to draw on.
class Target {
  public:
    Target() = default;
    explicit Target(Picture& picture)
        : handle_(picture.handle()), width_(picture.width()), height_(picture.height()) {}

    Picture* get() const {
        Picture* picture = handle_.get();
        return picture && width_ > 0 && height_ > 0 ? picture : nullptr;
    }
    int width() const { return width_; }
    int height() const { return height_; }

  private:
    PictureHandle handle_;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace canvas
