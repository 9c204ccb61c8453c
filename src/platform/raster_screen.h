#pragma once

// The 640 x 480 screen of colour indices with its 16-entry palette and drawing primitives.

#include <array>
#include <cstdint>
#include <vector>

namespace cellpaint {

struct Rgb6 {
    std::uint8_t red = 0, green = 0, blue = 0;
    friend bool operator==(const Rgb6&, const Rgb6&) = default;
};

// A point argument: absolute, or an offset from the pen position at the moment it is taken.
// Coordinates are single-precision reals, rounded half to even.
struct Point {
    float x = 0;
    float y = 0;
    bool relative = false;
};
constexpr Point at(float x, float y) {
    return {x, y, false};
}
constexpr Point step(float dx, float dy) {
    return {dx, dy, true};
}

struct PixelPosition {
    int x = 0;
    int y = 0;
    friend bool operator==(const PixelPosition&, const PixelPosition&) = default;
};

// Storage for one captured rectangle; capacity_bytes is the size the caller gave it, against
// which the size rule of a capture is checked.
struct ImageBuffer {
    int capacity_bytes = 2002;
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels; // width x height indices, row by row
};

class RasterScreen {
  public:
    static constexpr int width = 640;
    static constexpr int height = 480;
    static constexpr int text_rows = 30;
    static constexpr int text_columns = 80;
    static constexpr int default_colour = 15;

    RasterScreen() { screen_init(); }

    // Mode start: every pixel 0, the mode's palette, pen at the centre, text cursor home.
    void screen_init();
    // Every pixel 0, pen at the centre, text cursor home; the palette stays.
    void screen_clear();

    void draw_line(Point from, Point to, int colour);
    // A line from the pen position.
    void draw_line(Point to, int colour);
    void draw_box(Point a, Point b, int colour);
    void fill_box(Point a, Point b, int colour);
    void set_pixel(Point p, int colour);
    // Colour index at (x, y), or -1 off the screen; the pen stays.
    int get_pixel(int x, int y) const;
    void draw_circle(Point centre, float radius, int colour);
    void paint_region(Point start, int fill, int border);
    void capture_image(Point a, Point b, ImageBuffer& buffer);
    void stamp_image(Point top_left, const ImageBuffer& buffer);
    // Packed value 65536 x blue + 256 x green + red; -1 leaves the entry alone.
    void set_palette_entry(int index, std::int32_t value);

    PixelPosition pen_position() const { return pen_; }
    Rgb6 palette(int index) const { return palette_[index]; }
    const std::array<Rgb6, 16>& palette() const { return palette_; }

    // Raw access for the text console and the hosts; y * width + x.
    const std::uint8_t* pixels() const { return pixels_.data(); }
    std::uint8_t* pixels() { return pixels_.data(); }
    // Counts every change of pixels or palette, so a host presents only what changed.
    std::uint64_t changes() const { return changes_; }
    void note_change() { ++changes_; }

    // The text cursor (row 1..30, column 1..80); the console moves it, the screen resets it.
    int cursor_row = 1;
    int cursor_column = 1;

  private:
    // A point argument made absolute, rounded and range-checked; it becomes the pen position.
    PixelPosition take_point(Point p);
    // Sets the on-screen pixels of the line rule; true if any pixel changed.
    bool plot_line(PixelPosition a, PixelPosition b, std::uint8_t colour);
    bool plot(int x, int y, std::uint8_t colour);

    std::array<std::uint8_t, width * height> pixels_{};
    std::array<Rgb6, 16> palette_{};
    PixelPosition pen_{320, 240};
    std::uint64_t changes_ = 0;
};

} // namespace cellpaint
