// The picture every action draws on: a W x H raster with a pen, a current
// position and a white brush. Plain C++; the graphics window shows it.
#pragma once

#include <cstdint>
#include <functional>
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
    // Fills with the brush (white): left and top edges included, right and bottom excluded.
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

    // Outside the picture the colour is white, as if nothing were there.
    Colour pixel_at(int x, int y) const;
    const Colour* bits() const { return pixels_.data(); }

  private:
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
    std::function<void()> repaint_;
};

}  // namespace canvas
