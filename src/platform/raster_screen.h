#pragma once

// The 640 x 480 screen of colour indices with its 16-entry palette and drawing primitives.

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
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
    // The same with absolute whole-pixel points, for redraws that already work in pixels.
    void fill_box(PixelPosition a, PixelPosition b, int colour) {
        pen_ = b;
        const auto c =
            static_cast<std::uint8_t>(colour < 0 || colour > 15 ? default_colour : colour);
        const NarrowBox box = narrow_box(a, b, c);
        if (box == NarrowBox::differs)
            fill_narrow_box(a, b, c);
        else if (box == NarrowBox::other)
            fill_clipped(a, b, c);
    }
    void set_pixel(PixelPosition p, int colour);
    // As set_pixel at origin + (i, j) with values[i * column_stride + j], for every column i
    // (outer) and row j (inner) of the block: the pen ends at the block's last pixel.
    void set_pixel_block(PixelPosition origin, int columns, int rows, const std::int16_t* values,
                         int column_stride);
    // Colour index at (x, y), or -1 off the screen; the pen stays.
    int get_pixel(int x, int y) const {
        if (x < 0 || x >= width || y < 0 || y >= height) return -1;
        return pixels_[y * width + x];
    }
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

    // Counts every change of pixels or palette, so a host presents only when something changed.
    std::uint64_t changes() const { return changes_; }
    // Each tile of 16 x 16 pixels keeps the count of its last change, so a host converts and
    // sends only the tiles changed since it last looked.
    static constexpr int tile_size = 16;
    static constexpr int tile_columns = width / tile_size;
    static constexpr int tile_rows = height / tile_size;
    std::uint64_t tile_changed_at(int column, int row) const {
        const std::uint64_t tile = tiles_[row * tile_columns + column];
        return tile > whole_changed_at_ ? tile : whole_changed_at_;
    }
    // For writers through pixels(): the whole screen changed, or only the rectangle between
    // two corners (both included, clipped to the screen).
    void note_change() { whole_changed_at_ = ++changes_; }
    void note_change(int left, int top, int right, int bottom);

    // The text cursor (row 1..30, column 1..80); the console moves it, the screen resets it.
    int cursor_row = 1;
    int cursor_column = 1;

  private:
    // A point argument made absolute, rounded and range-checked; it becomes the pen position.
    PixelPosition take_point(Point p);
    // Sets the on-screen pixels of the line rule; true if any pixel changed.
    bool plot_line(PixelPosition a, PixelPosition b, std::uint8_t colour);
    bool plot(int x, int y, std::uint8_t colour);
    // A box narrower than eight pixels with its corners in order, on the screen and above its
    // last row (the cells of large pictures) is checked eight bytes a row, without a call:
    // redraws mostly find their colour there already.
    enum class NarrowBox { holds, differs, other };
    NarrowBox narrow_box(PixelPosition a, PixelPosition b, std::uint8_t colour) const {
        if constexpr (std::endian::native == std::endian::little) {
            const int count = b.x - a.x + 1;
            if (count < 1 || count > 7 || a.x < 0 || b.x >= width || a.y < 0 || b.y < a.y ||
                b.y >= height - 1)
                return NarrowBox::other;
            const std::uint64_t mask = (std::uint64_t{1} << (8 * count)) - 1;
            const std::uint64_t pattern = 0x0101010101010101ull * colour & mask;
            const std::uint8_t* row = &pixels_[a.y * width + a.x];
            for (int y = a.y; y <= b.y; ++y, row += width) {
                std::uint64_t v;
                std::memcpy(&v, row, 8);
                if ((v ^ pattern) & mask) return NarrowBox::differs;
            }
            return NarrowBox::holds;
        }
        return NarrowBox::other;
    }
    // Fills a box that narrow_box found to differ.
    void fill_narrow_box(PixelPosition a, PixelPosition b, std::uint8_t colour);
    // Fills the rectangle cut to the screen; true if any pixel changed. The corners need no order.
    bool fill_clipped(PixelPosition a, PixelPosition b, std::uint8_t colour);
    // Counts one change and marks the tiles under an on-screen rectangle with it.
    void mark_changed(int left, int top, int right, int bottom);

    std::array<std::uint8_t, width * height> pixels_{};
    std::array<Rgb6, 16> palette_{};
    PixelPosition pen_{320, 240};
    std::uint64_t changes_ = 0;
    std::uint64_t whole_changed_at_ = 0;
    std::array<std::uint64_t, tile_columns * tile_rows> tiles_{};
};

} // namespace cellpaint
