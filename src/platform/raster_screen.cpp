#include "platform/raster_screen.h"

#include "platform/errors.h"

namespace cellpaint {

namespace {

constexpr std::array<Rgb6, 16> mode_palette{{{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                                            {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                                            {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                            {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}}};

} // namespace

void RasterScreen::screen_init() {
    palette_ = mode_palette;
    screen_clear();
}

void RasterScreen::screen_clear() {
    pixels_.fill(0);
    pen_ = {320, 240};
    cursor_row = 1;
    cursor_column = 1;
    note_change();
}

int RasterScreen::get_pixel(int x, int y) const {
    if (x < 0 || x >= width || y < 0 || y >= height) return -1;
    return pixels_[y * width + x];
}

// TODO: the drawing primitives.
void RasterScreen::draw_line(Point, Point, int) {}
void RasterScreen::draw_line(Point, int) {}
void RasterScreen::draw_box(Point, Point, int) {}
void RasterScreen::fill_box(Point, Point, int) {}
void RasterScreen::set_pixel(Point, int) {}
void RasterScreen::draw_circle(Point, float, int) {}
void RasterScreen::paint_region(Point, int, int) {}
void RasterScreen::capture_image(Point, Point, ImageBuffer&) {}
void RasterScreen::stamp_image(Point, const ImageBuffer&) {}
void RasterScreen::set_palette_entry(int, std::int32_t) {}

} // namespace cellpaint
