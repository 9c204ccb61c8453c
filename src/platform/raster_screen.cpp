#include "platform/raster_screen.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/errors.h"
#include "platform/line_rule.h"
#include "platform/numbers.h"

namespace cellpaint {

namespace {

constexpr std::array<Rgb6, 16> mode_palette{{{0, 0, 0},
                                             {0, 0, 42},
                                             {0, 42, 0},
                                             {0, 42, 42},
                                             {42, 0, 0},
                                             {42, 0, 42},
                                             {42, 21, 0},
                                             {42, 42, 42},
                                             {21, 21, 21},
                                             {21, 21, 63},
                                             {21, 63, 21},
                                             {21, 63, 63},
                                             {63, 21, 21},
                                             {63, 21, 63},
                                             {63, 63, 21},
                                             {63, 63, 63}}};

constexpr int min_coordinate = -32768;
constexpr int max_coordinate = 32767;

int checked_coordinate(long long value) {
    if (value < min_coordinate || value > max_coordinate) throw PlatformError(overflow_error);
    return static_cast<int>(value);
}

int rounded_coordinate(float value) {
    // Whole numbers are by far the most common argument and need no rounding.
    if (value >= min_coordinate && value <= max_coordinate) {
        const int whole = static_cast<int>(value);
        if (static_cast<float>(whole) == value) return whole;
    }
    const double r = round_half_even(value);
    // The comparison also fails for NaN, which is what an infinite argument rounds to.
    if (!(r >= min_coordinate && r <= max_coordinate)) throw PlatformError(overflow_error);
    return static_cast<int>(r);
}

// -1 is the foreground; any other index outside 0..15 draws in the foreground too, so a
// picture file holding a stray cell value cannot stop the program.
std::uint8_t ink(int colour) {
    return static_cast<std::uint8_t>(colour < 0 || colour > 15 ? RasterScreen::default_colour
                                                               : colour);
}

bool on_screen(int x, int y) {
    return x >= 0 && x < RasterScreen::width && y >= 0 && y < RasterScreen::height;
}

// Sets `count` bytes to `colour`; true if any of them held another value.
bool fill_span(std::uint8_t* first, int count, std::uint8_t colour) {
    const bool changed =
        std::any_of(first, first + count, [colour](std::uint8_t v) { return v != colour; });
    std::memset(first, colour, static_cast<std::size_t>(count));
    return changed;
}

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

PixelPosition RasterScreen::take_point(Point p) {
    const int x = rounded_coordinate(p.x);
    const int y = rounded_coordinate(p.y);
    if (p.relative) {
        pen_ = {checked_coordinate(static_cast<long long>(pen_.x) + x),
                checked_coordinate(static_cast<long long>(pen_.y) + y)};
    } else {
        pen_ = {x, y};
    }
    return pen_;
}

bool RasterScreen::plot(int x, int y, std::uint8_t colour) {
    if (!on_screen(x, y)) return false;
    std::uint8_t& pixel = pixels_[y * width + x];
    if (pixel == colour) return false;
    pixel = colour;
    return true;
}

bool RasterScreen::plot_line(PixelPosition a, PixelPosition b, std::uint8_t colour) {
    order_line_ends(a, b);
    const long long dx = b.x - a.x;
    const long long rise = std::abs(b.y - a.y);
    const int s = b.y >= a.y ? 1 : -1;
    bool changed = false;
    if (dx == 0) {
        if (a.x < 0 || a.x >= width) return false;
        const int top = std::max(std::min(a.y, b.y), 0);
        const int bottom = std::min(std::max(a.y, b.y), height - 1);
        for (int y = top; y <= bottom; ++y)
            changed |= plot(a.x, y, colour);
    } else if (rise == 0) {
        if (a.y < 0 || a.y >= height) return false;
        const int left = std::max(a.x, 0);
        const int right = std::min(b.x, width - 1);
        if (left <= right)
            changed = fill_span(&pixels_[a.y * width + left], right - left + 1, colour);
    } else if (rise < dx) {
        // Only the columns on the screen are walked; the closed form gives each one its row.
        const long long first = std::max<long long>(0, -a.x);
        const long long last = std::min<long long>(dx, width - 1 - a.x);
        for (long long j = first; j <= last; ++j) {
            const long long row = line_offset(j, dx, rise);
            changed |= plot(static_cast<int>(a.x + j), static_cast<int>(a.y + s * row), colour);
        }
    } else {
        const long long first =
            s > 0 ? std::max<long long>(0, -a.y) : std::max(0, a.y - (height - 1));
        const long long last =
            s > 0 ? std::min<long long>(rise, height - 1 - a.y) : std::min<long long>(rise, a.y);
        for (long long k = first; k <= last; ++k) {
            const long long column = line_offset(k, rise, dx);
            changed |= plot(static_cast<int>(a.x + column), static_cast<int>(a.y + s * k), colour);
        }
    }
    return changed;
}

void RasterScreen::draw_line(Point from, Point to, int colour) {
    const PixelPosition a = take_point(from);
    const PixelPosition b = take_point(to);
    if (plot_line(a, b, ink(colour))) note_change();
}

void RasterScreen::draw_line(Point to, int colour) {
    const PixelPosition a = pen_;
    const PixelPosition b = take_point(to);
    if (plot_line(a, b, ink(colour))) note_change();
}

void RasterScreen::draw_box(Point first, Point second, int colour) {
    const PixelPosition a = take_point(first);
    const PixelPosition b = take_point(second);
    const std::uint8_t c = ink(colour);
    bool changed = plot_line(a, {b.x, a.y}, c);
    changed |= plot_line({a.x, b.y}, b, c);
    changed |= plot_line(a, {a.x, b.y}, c);
    changed |= plot_line({b.x, a.y}, b, c);
    if (changed) note_change();
}

void RasterScreen::fill_box(Point first, Point second, int colour) {
    const PixelPosition a = take_point(first);
    const PixelPosition b = take_point(second);
    const int left = std::max(std::min(a.x, b.x), 0);
    const int right = std::min(std::max(a.x, b.x), width - 1);
    const int top = std::max(std::min(a.y, b.y), 0);
    const int bottom = std::min(std::max(a.y, b.y), height - 1);
    if (left > right || top > bottom) return;
    const std::uint8_t c = ink(colour);
    bool changed = false;
    for (int y = top; y <= bottom; ++y) {
        changed |= fill_span(&pixels_[y * width + left], right - left + 1, c);
    }
    if (changed) note_change();
}

void RasterScreen::set_pixel(Point p, int colour) {
    const PixelPosition at = take_point(p);
    if (plot(at.x, at.y, ink(colour))) note_change();
}

int RasterScreen::get_pixel(int x, int y) const {
    if (!on_screen(x, y)) return -1;
    return pixels_[y * width + x];
}

void RasterScreen::draw_circle(Point centre, float radius, int colour) {
    const PixelPosition c = take_point(centre);
    const double rounded = round_half_even(radius);
    if (rounded < 0) throw PlatformError(illegal_function_call);
    // Also refuses NaN and infinity; a larger radius would only walk off the screen.
    if (!(rounded <= max_coordinate)) throw PlatformError(overflow_error);
    const std::uint8_t ink_colour = ink(colour);
    int x = 0;
    int y = static_cast<int>(rounded);
    int d = 1 - y;
    bool changed = false;
    for (;;) {
        changed |= plot(c.x + x, c.y + y, ink_colour);
        changed |= plot(c.x - x, c.y + y, ink_colour);
        changed |= plot(c.x + x, c.y - y, ink_colour);
        changed |= plot(c.x - x, c.y - y, ink_colour);
        changed |= plot(c.x + y, c.y + x, ink_colour);
        changed |= plot(c.x - y, c.y + x, ink_colour);
        changed |= plot(c.x + y, c.y - x, ink_colour);
        changed |= plot(c.x - y, c.y - x, ink_colour);
        if (x >= y) break;
        if (d >= 0) {
            d = d - 2 * y + 2;
            --y;
        }
        d = d + 2 * x + 3;
        ++x;
    }
    if (changed) note_change();
}

void RasterScreen::paint_region(Point start, int fill, int border) {
    const PixelPosition p = take_point(start);
    if (!on_screen(p.x, p.y)) return;
    const std::uint8_t border_colour = ink(border);
    const std::uint8_t fill_colour = ink(fill);
    if (pixels_[p.y * width + p.x] == border_colour) return;

    // With fill and border alike, filled pixels become border and stop the fill by themselves.
    // Otherwise the fill first writes a mark no index can have, so it may cross pixels that
    // already hold the fill colour, and turns the marks into the fill colour at the end.
    constexpr std::uint8_t mark_value = 16;
    const std::uint8_t mark = fill_colour == border_colour ? fill_colour : mark_value;
    auto open = [&](std::uint8_t v) { return v != border_colour && v != mark; };

    int min_x = p.x, max_x = p.x, min_y = p.y, max_y = p.y;
    std::vector<PixelPosition> seeds;
    seeds.reserve(64);
    seeds.push_back(p);
    while (!seeds.empty()) {
        const PixelPosition seed = seeds.back();
        seeds.pop_back();
        std::uint8_t* row = &pixels_[seed.y * width];
        if (!open(row[seed.x])) continue;
        int left = seed.x;
        while (left > 0 && open(row[left - 1]))
            --left;
        int right = seed.x;
        while (right < width - 1 && open(row[right + 1]))
            ++right;
        std::memset(row + left, mark, static_cast<std::size_t>(right - left + 1));
        min_x = std::min(min_x, left);
        max_x = std::max(max_x, right);
        min_y = std::min(min_y, seed.y);
        max_y = std::max(max_y, seed.y);
        for (const int y : {seed.y - 1, seed.y + 1}) {
            if (y < 0 || y >= height) continue;
            const std::uint8_t* next = &pixels_[y * width];
            bool in_run = false;
            for (int x = left; x <= right; ++x) {
                const bool o = open(next[x]);
                if (o && !in_run) seeds.push_back({x, y});
                in_run = o;
            }
        }
    }
    if (mark == mark_value) {
        for (int y = min_y; y <= max_y; ++y) {
            std::uint8_t* row = &pixels_[y * width];
            std::replace(row + min_x, row + max_x + 1, mark_value, fill_colour);
        }
    }
    note_change();
}

void RasterScreen::capture_image(Point first, Point second, ImageBuffer& buffer) {
    const PixelPosition a = take_point(first);
    const PixelPosition b = take_point(second);
    const int left = std::min(a.x, b.x);
    const int top = std::min(a.y, b.y);
    const int w = std::abs(b.x - a.x) + 1;
    const int h = std::abs(b.y - a.y) + 1;
    // Worked out wide: the largest rectangle needs more bytes than an int holds.
    const long long needed = 4 + static_cast<long long>(h) * 4 * ((w + 7) / 8);
    if (needed > buffer.capacity_bytes) throw PlatformError(illegal_function_call);
    buffer.width = w;
    buffer.height = h;
    buffer.pixels.assign(static_cast<std::size_t>(w) * h, 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const int v = get_pixel(left + x, top + y);
            if (v > 0)
                buffer.pixels[static_cast<std::size_t>(y) * w + x] = static_cast<std::uint8_t>(v);
        }
    }
}

void RasterScreen::stamp_image(Point top_left, const ImageBuffer& buffer) {
    const PixelPosition p = take_point(top_left);
    const int w = buffer.width;
    const int h = buffer.height;
    if (w <= 0 || h <= 0) return;
    if (buffer.pixels.size() < static_cast<std::size_t>(w) * static_cast<std::size_t>(h) ||
        p.x < 0 || p.y < 0 || static_cast<long long>(p.x) + w > width ||
        static_cast<long long>(p.y) + h > height) {
        throw PlatformError(illegal_function_call);
    }
    bool changed = false;
    for (int y = 0; y < h; ++y) {
        std::uint8_t* row = &pixels_[(p.y + y) * width + p.x];
        const std::uint8_t* image = &buffer.pixels[static_cast<std::size_t>(y) * w];
        for (int x = 0; x < w; ++x) {
            const std::uint8_t v = static_cast<std::uint8_t>(row[x] | (image[x] & 15));
            changed |= v != row[x];
            row[x] = v;
        }
    }
    if (changed) note_change();
}

void RasterScreen::set_palette_entry(int index, std::int32_t value) {
    if (index < 0 || index > 15) throw PlatformError(illegal_function_call);
    if (value == -1) return;
    const Rgb6 colour{static_cast<std::uint8_t>(value & 255),
                      static_cast<std::uint8_t>((value >> 8) & 255),
                      static_cast<std::uint8_t>((value >> 16) & 255)};
    if ((value >> 24) != 0 || colour.red > 63 || colour.green > 63 || colour.blue > 63) {
        throw PlatformError(illegal_function_call);
    }
    if (palette_[index] == colour) return;
    palette_[index] = colour;
    note_change();
}

} // namespace cellpaint
