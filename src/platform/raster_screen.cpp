/*
 * Draws lines, boxes, circles, fills and images into an array of one-byte colour indices and
 * records which tiles changed. Point arguments pass through take_point, which rounds and
 * range-checks them and moves the pen, so a relative second point counts from the first. The
 * shapes then clip to the screen and write their pixels, with ink mapping the colour arguments
 * into 0..15. Apart from paint_region, they call mark_changed only if a pixel took a new value, so
 * redrawing the same picture leaves the change counter and the tile stamps alone.
 */
#include "platform/raster_screen.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/errors.h"
#include "platform/line_rule.h"
#include "platform/numbers.h"

namespace cellpaint {

namespace {

// Channels run from 0 to 63, the range set_palette_entry enforces. Entry 6 has green 21 instead of
// 42, which makes it brown rather than dark yellow.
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

// Takes a long long so that the sum of pen and offset is tested before it is narrowed: pen 32767
// plus 1 arrives as 32768 and throws.
int checked_coordinate(long long value) {
    if (value < min_coordinate || value > max_coordinate) throw PlatformError(overflow_error);
    return static_cast<int>(value);
}

int rounded_coordinate(float value) {
#if FLT_EVAL_METHOD == 0
    // Adding and taking away 2^23 leaves the nearest integer, halves to even, of any float
    // within 2^22 of zero, so no argument inside the coordinate range needs a library call.
    constexpr float two_22 = 4194304.0f, two_23 = 8388608.0f;
    // NaN and values beyond 2^22 fail this test and go on to round_half_even below.
    if (value >= -two_22 && value <= two_22) {
        // From 2^23 up, floats are whole numbers, so the sum itself rounds: 2.5 gives 8388610 and
        // then 2, 3.5 gives 8388612 and then 4. A negative value is subtracted first, because
        // adding 2^23 to it would land below 2^23, where floats still hold halves.
        const float r = value >= 0 ? (value + two_23) - two_23 : (value - two_23) + two_23;
        const int whole = static_cast<int>(r);
        if (whole < min_coordinate || whole > max_coordinate) throw PlatformError(overflow_error);
        return whole;
    }
#endif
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

// Whether any of `count` bytes differs from `colour`, eight bytes a step.
bool span_differs(const std::uint8_t* first, int count, std::uint8_t colour) {
    // The product repeats the colour in each of the eight bytes, 5 becoming 0x0505050505050505, so
    // the XOR below is zero only where a whole group matches.
    const std::uint64_t pattern = 0x0101010101010101ull * colour;
    std::uint64_t difference = 0;
    int x = 0;
    for (; x + 8 <= count; x += 8) {
        std::uint64_t v;
        std::memcpy(&v, first + x, 8);
        difference |= v ^ pattern;
    }
    // Handles the bytes left over from the steps of eight: a count of 13 takes one step and then
    // five single bytes.
    for (; x < count; ++x)
        difference |= static_cast<std::uint64_t>(first[x] ^ colour);
    return difference != 0;
}

// Sets `count` bytes to `colour`; true if any of them held another value. A span that already
// holds the colour is only read: redraws mostly find what they draw there already.
bool fill_span(std::uint8_t* first, int count, std::uint8_t colour) {
    if (!span_differs(first, count, colour)) return false;
    std::memset(first, colour, static_cast<std::size_t>(count));
    return true;
}

// The same for `count` bytes one screen row apart.
bool fill_column(std::uint8_t* first, int count, std::uint8_t colour) {
    constexpr std::ptrdiff_t w = RasterScreen::width;
    // Four rows a step, as the loads do not depend on each other.
    unsigned difference = 0;
    int y = 0;
    for (; y + 4 <= count; y += 4) {
        const std::uint8_t* p = first + y * w;
        difference |= static_cast<unsigned>((p[0] ^ colour) | (p[w] ^ colour) |
                                            (p[2 * w] ^ colour) | (p[3 * w] ^ colour));
    }
    for (; y < count; ++y)
        difference |= static_cast<unsigned>(first[y * w] ^ colour);
    if (difference == 0) return false;
    for (y = 0; y < count; ++y)
        first[y * w] = colour;
    return true;
}

} // namespace

void RasterScreen::screen_init() {
    // Set before the clear, so that the one whole-screen change screen_clear counts covers the new
    // palette too.
    palette_ = mode_palette;
    screen_clear();
}

void RasterScreen::screen_clear() {
    pixels_.fill(0);
    pen_ = {320, 240};
    cursor_row = 1;
    cursor_column = 1;
    // Stamps the whole screen through whole_changed_at_; tile_changed_at returns the larger of
    // that and the tile's own stamp, so tiles_ needs no update here.
    note_change();
}

void RasterScreen::note_change(int left, int top, int right, int bottom) {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, width - 1);
    bottom = std::min(bottom, height - 1);
    // A rectangle entirely off the screen counts as no change. The clipping above is needed
    // because mark_changed indexes tiles_ without any check of its own.
    if (left > right || top > bottom) return;
    mark_changed(left, top, right, bottom);
}

// The corners must be in order and on the screen. The counter is raised before the tiles are
// stamped, so a host that remembers an earlier count finds these tiles newer than it.
void RasterScreen::mark_changed(int left, int top, int right, int bottom) {
    ++changes_;
    // Most changes are a cell or a few pixels, inside one tile.
    if (left / tile_size == right / tile_size && top / tile_size == bottom / tile_size) {
        // Tiles are stored row by row, 40 to a row: pixel (100, 50) lies in column 6 of row 3,
        // which is index 126.
        tiles_[top / tile_size * tile_columns + left / tile_size] = changes_;
        return;
    }
    for (int row = top / tile_size; row <= bottom / tile_size; ++row) {
        std::uint64_t* tile = &tiles_[row * tile_columns];
        for (int column = left / tile_size; column <= right / tile_size; ++column)
            tile[column] = changes_;
    }
}

PixelPosition RasterScreen::take_point(Point p) {
    const int x = rounded_coordinate(p.x);
    const int y = rounded_coordinate(p.y);
    if (p.relative) {
        // Both sums are checked before the pen is assigned, so an overflow in either one leaves
        // the pen where it was.
        pen_ = {checked_coordinate(static_cast<long long>(pen_.x) + x),
                checked_coordinate(static_cast<long long>(pen_.y) + y)};
    } else {
        pen_ = {x, y};
    }
    return pen_;
}

// Callers may pass points off the screen, which are ignored. The result is true only if the pixel
// held another colour, and that decides whether the caller reports a change.
bool RasterScreen::plot(int x, int y, std::uint8_t colour) {
    if (!on_screen(x, y)) return false;
    std::uint8_t& pixel = pixels_[y * width + x];
    if (pixel == colour) return false;
    pixel = colour;
    return true;
}

bool RasterScreen::plot_line(PixelPosition a, PixelPosition b, std::uint8_t colour) {
    // From here on the code counts on a.x <= b.x: dx is taken without abs, and columns are reached
    // by adding to a.x. Rows may still run either way, which s records.
    order_line_ends(a, b);
    const long long dx = b.x - a.x;
    const long long rise = std::abs(b.y - a.y);
    const int s = b.y >= a.y ? 1 : -1;
    // Also takes the single point, where both differences are 0; it becomes a column of one pixel.
    if (dx == 0) {
        if (a.x < 0 || a.x >= width) return false;
        const int top = std::max(std::min(a.y, b.y), 0);
        const int bottom = std::min(std::max(a.y, b.y), height - 1);
        return top <= bottom && fill_column(&pixels_[top * width + a.x], bottom - top + 1, colour);
    }
    if (rise == 0) {
        if (a.y < 0 || a.y >= height) return false;
        const int left = std::max(a.x, 0);
        const int right = std::min(b.x, width - 1);
        return left <= right && fill_span(&pixels_[a.y * width + left], right - left + 1, colour);
    }
    bool changed = false;
    if (rise < dx) {
        // Only the columns on the screen are walked; the closed form gives each one its row.
        const long long first = std::max<long long>(0, -a.x);
        // With a.x = 600 and dx = 100 the walk ends at j = 39, which is column 639. Rows are not
        // clipped here; plot drops those off the screen.
        const long long last = std::min<long long>(dx, width - 1 - a.x);
        for (long long j = first; j <= last; ++j) {
            const long long row = line_offset(j, dx, rise);
            changed |= plot(static_cast<int>(a.x + j), static_cast<int>(a.y + s * row), colour);
        }
    } else {
        // Steep and exactly diagonal lines step by row instead, so that no row is skipped. The
        // bounds depend on the direction: going up from a.y = 500, k starts at 21, which is row
        // 479, and ends at the latest at 500, which is row 0.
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
    // The first point has to be taken before the second, since a relative second point is measured
    // from the pen the first one leaves.
    const PixelPosition a = take_point(from);
    const PixelPosition b = take_point(to);
    if (plot_line(a, b, ink(colour)))
        mark_changed(std::max(std::min(a.x, b.x), 0), std::max(std::min(a.y, b.y), 0),
                     std::min(std::max(a.x, b.x), width - 1),
                     std::min(std::max(a.y, b.y), height - 1));
}

void RasterScreen::draw_line(Point to, int colour) {
    // Read before take_point, which moves the pen to the far end.
    const PixelPosition a = pen_;
    const PixelPosition b = take_point(to);
    if (plot_line(a, b, ink(colour)))
        mark_changed(std::max(std::min(a.x, b.x), 0), std::max(std::min(a.y, b.y), 0),
                     std::min(std::max(a.x, b.x), width - 1),
                     std::min(std::max(a.y, b.y), height - 1));
}

void RasterScreen::draw_box(Point first, Point second, int colour) {
    const PixelPosition a = take_point(first);
    const PixelPosition b = take_point(second);
    const std::uint8_t c = ink(colour);
    bool changed = plot_line(a, {b.x, a.y}, c);
    // Joined with |= and not ||, which would skip the remaining sides as soon as one had changed a
    // pixel.
    changed |= plot_line({a.x, b.y}, b, c);
    changed |= plot_line(a, {a.x, b.y}, c);
    changed |= plot_line({b.x, a.y}, b, c);
    if (changed)
        mark_changed(std::max(std::min(a.x, b.x), 0), std::max(std::min(a.y, b.y), 0),
                     std::min(std::max(a.x, b.x), width - 1),
                     std::min(std::max(a.y, b.y), height - 1));
}

bool RasterScreen::fill_clipped(PixelPosition a, PixelPosition b, std::uint8_t colour) {
    const int left = std::max(std::min(a.x, b.x), 0);
    const int right = std::min(std::max(a.x, b.x), width - 1);
    const int top = std::max(std::min(a.y, b.y), 0);
    const int bottom = std::min(std::max(a.y, b.y), height - 1);
    if (left > right || top > bottom) return false;
    const int count = right - left + 1;
    int y = top;
    // Passes over leading rows that already hold the colour. From the first row that differs, the
    // rest are written without another look.
    while (y <= bottom && !span_differs(&pixels_[y * width + left], count, colour))
        ++y;
    if (y > bottom) return false;
    for (; y <= bottom; ++y)
        std::memset(&pixels_[y * width + left], colour, static_cast<std::size_t>(count));
    // Covers the skipped rows too, which may mark more tiles than changed but misses none.
    mark_changed(left, top, right, bottom);
    return true;
}

// Relies on what narrow_box has checked: corners in order and on the screen, a width of 1..7 and
// no use of the last row. Eight bytes are read and written per row, so a box ending at column 639
// runs on into the next row; on the last row that would pass the end of pixels_.
void RasterScreen::fill_narrow_box(PixelPosition a, PixelPosition b, std::uint8_t colour) {
    // The bytes right of the box are written back as they were.
    const std::uint64_t mask = (std::uint64_t{1} << (8 * (b.x - a.x + 1))) - 1;
    // A box three pixels wide has the mask 0xFFFFFF, and colour 5 then gives 0x050505. The low
    // bytes are the leftmost pixels only on a little-endian machine, the only kind on which
    // narrow_box sends boxes here. A width of 8 would shift by 64, which is undefined.
    const std::uint64_t pattern = 0x0101010101010101ull * colour & mask;
    std::uint8_t* row = &pixels_[a.y * width + a.x];
    for (int y = a.y; y <= b.y; ++y, row += width) {
        std::uint64_t v;
        std::memcpy(&v, row, 8);
        v = (v & ~mask) | pattern;
        std::memcpy(row, &v, 8);
    }
    mark_changed(a.x, a.y, b.x, b.y);
}

void RasterScreen::fill_box(Point first, Point second, int colour) {
    const PixelPosition a = take_point(first);
    const PixelPosition b = take_point(second);
    // The whole-pixel overload maps the colour as ink does and chooses between the narrow and the
    // clipped fill.
    fill_box(a, b, colour);
}

void RasterScreen::set_pixel(Point p, int colour) {
    const PixelPosition at = take_point(p);
    if (plot(at.x, at.y, ink(colour))) mark_changed(at.x, at.y, at.x, at.y);
}

void RasterScreen::set_pixel(PixelPosition p, int colour) {
    // The position is taken as given, with no range check; one off the screen moves the pen and
    // draws nothing.
    pen_ = p;
    if (plot(p.x, p.y, ink(colour))) mark_changed(p.x, p.y, p.x, p.y);
}

void RasterScreen::set_pixel_block(PixelPosition origin, int columns, int rows,
                                   const std::int16_t* values, int column_stride) {
    if (columns <= 0 || rows <= 0) return;
    // Set before clipping, so the pen ends at the block's last pixel even if that lies off the
    // screen. An empty block has returned already and leaves the pen alone.
    pen_ = {origin.x + columns - 1, origin.y + rows - 1};
    // Only the part on the screen is walked.
    const int first_column = std::max(0, -origin.x);
    // Columns and rows keep counting from the block's origin, so clipping does not shift the
    // values: with origin.x = -3 and 10 columns, columns 3..9 are drawn at x = 0..6.
    const int last_column = std::min(columns - 1, width - 1 - origin.x);
    const int first_row = std::max(0, -origin.y);
    const int last_row = std::min(rows - 1, height - 1 - origin.y);
    if (first_column > last_column || first_row > last_row) return;
    // Looked at before anything is written: a redraw mostly finds every value there already.
    auto column_differs = [&](int i) {
        const std::int16_t* column = values + static_cast<std::ptrdiff_t>(i) * column_stride;
        const std::uint8_t* pixel = &pixels_[(origin.y + first_row) * width + origin.x + i];
        unsigned difference = 0;
        // Compares with the value that would be written, after ink. A stray 20 is stored as 15,
        // and a comparison with the raw 20 would report a change on each redraw.
        for (int j = first_row; j <= last_row; ++j, pixel += width)
            difference |= static_cast<unsigned>(*pixel ^ ink(column[j]));
        return difference != 0;
    };
    int i = first_column;
    while (i <= last_column && !column_differs(i))
        ++i;
    if (i > last_column) return;
    const int first_changed = i;
    // Columns before the first difference already match, so both the writing and the marked
    // rectangle start there.
    for (; i <= last_column; ++i) {
        const std::int16_t* column = values + static_cast<std::ptrdiff_t>(i) * column_stride;
        std::uint8_t* pixel = &pixels_[(origin.y + first_row) * width + origin.x + i];
        for (int j = first_row; j <= last_row; ++j, pixel += width)
            *pixel = ink(column[j]);
    }
    mark_changed(origin.x + first_changed, origin.y + first_row, origin.x + last_column,
                 origin.y + last_row);
}

void RasterScreen::draw_circle(Point centre, float radius, int colour) {
    const PixelPosition c = take_point(centre);
    const double rounded = round_half_even(radius);
    // Tests the rounded radius, so -0.4 passes as zero and draws only the centre. NaN is not below
    // zero either and falls to the next test.
    if (rounded < 0) throw PlatformError(illegal_function_call);
    // Also refuses NaN and infinity; a larger radius would only walk off the screen.
    if (!(rounded <= max_coordinate)) throw PlatformError(overflow_error);
    const std::uint8_t ink_colour = ink(colour);
    const int y0 = static_cast<int>(rounded);
    int x = 0;
    int y = y0;
    // The sign of d tells whether the next step to the right must also move one row inward. Radius
    // 3 starts with d = -2 and visits (0, 3), (1, 3) and (2, 2), with d going from -2 to 1 to 2.
    int d = 1 - y;
    bool changed = false;
    for (;;) {
        // One eighth of the circle is computed, and the other seven parts are its mirror images.
        // Where they meet, a pixel is plotted twice, which does no harm.
        changed |= plot(c.x + x, c.y + y, ink_colour);
        changed |= plot(c.x - x, c.y + y, ink_colour);
        changed |= plot(c.x + x, c.y - y, ink_colour);
        changed |= plot(c.x - x, c.y - y, ink_colour);
        changed |= plot(c.x + y, c.y + x, ink_colour);
        changed |= plot(c.x - y, c.y + x, ink_colour);
        changed |= plot(c.x + y, c.y - x, ink_colour);
        changed |= plot(c.x - y, c.y - x, ink_colour);
        // Tested after plotting, so the last point of the arc is drawn and a radius of 0 still
        // sets one pixel.
        if (x >= y) break;
        if (d >= 0) {
            d = d - 2 * y + 2;
            --y;
        }
        d = d + 2 * x + 3;
        ++x;
    }
    if (changed)
        mark_changed(std::max(c.x - y0, 0), std::max(c.y - y0, 0), std::min(c.x + y0, width - 1),
                     std::min(c.y + y0, height - 1));
}

void RasterScreen::paint_region(Point start, int fill, int border) {
    const PixelPosition p = take_point(start);
    if (!on_screen(p.x, p.y)) return;
    const std::uint8_t border_colour = ink(border);
    const std::uint8_t fill_colour = ink(fill);
    // A start on the border paints nothing, though the pen has moved there.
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
        // Several seeds can lie in the same run, reached from different neighbours, so one may be
        // filled by the time it is popped.
        if (!open(row[seed.x])) continue;
        int left = seed.x;
        while (left > 0 && open(row[left - 1]))
            --left;
        int right = seed.x;
        while (right < width - 1 && open(row[right + 1]))
            ++right;
        // The run is marked before its neighbours are searched. Marked pixels are no longer open,
        // which is what brings the loop to an end.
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
                // One seed for each open run is enough, as the run is widened both ways once
                // popped. Under a span 10..20 with open pixels at 10..12 and 15..20, seeds go in
                // at 10 and 15.
                if (o && !in_run) seeds.push_back({x, y});
                in_run = o;
            }
        }
    }
    if (mark == mark_value) {
        // The marks lie within the bounds gathered above, so only that rectangle is searched for
        // them.
        for (int y = min_y; y <= max_y; ++y) {
            std::uint8_t* row = &pixels_[y * width];
            std::replace(row + min_x, row + max_x + 1, mark_value, fill_colour);
        }
    }
    // Old values are not compared, so painting an area that already holds the fill colour still
    // counts as a change.
    mark_changed(min_x, min_y, max_x, max_y);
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
    // Each row counts as 4 bytes per started group of 8 pixels, plus 4 bytes for the whole image.
    // At the default capacity of 2002, a width of 60 allows 62 rows (1988 bytes), while 63 rows
    // need 2020 and throw. The buffer is still untouched then, but the pen has moved.
    if (needed > buffer.capacity_bytes) throw PlatformError(illegal_function_call);
    buffer.width = w;
    buffer.height = h;
    buffer.pixels.assign(static_cast<std::size_t>(w) * h, 0);
    // Pixels off the screen stay 0; the rows on it are copied whole.
    const int first_x = std::max(left, 0), last_x = std::min(left + w - 1, width - 1);
    if (first_x > last_x) return;
    // Buffer positions count from the rectangle's own corner: with left = -5, screen column 0 goes
    // to buffer column 5.
    for (int y = std::max(top, 0); y <= std::min(top + h - 1, height - 1); ++y)
        std::memcpy(&buffer.pixels[static_cast<std::size_t>(y - top) * w + (first_x - left)],
                    &pixels_[y * width + first_x], static_cast<std::size_t>(last_x - first_x + 1));
}

void RasterScreen::stamp_image(Point top_left, const ImageBuffer& buffer) {
    const PixelPosition p = take_point(top_left);
    const int w = buffer.width;
    const int h = buffer.height;
    if (w <= 0 || h <= 0) return;
    // Unlike a capture, a stamp is not clipped: the image must fit on the screen completely.
    // Checking this before the loop means a refused stamp leaves the pixels as they were.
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
            // The image is combined by OR, so 0 leaves the screen pixel as it is, and 5 over 10
            // gives 15. The mask keeps stray high bits of the image out of the screen.
            const std::uint8_t v = static_cast<std::uint8_t>(row[x] | (image[x] & 15));
            changed |= v != row[x];
            row[x] = v;
        }
    }
    if (changed) mark_changed(p.x, p.y, p.x + w - 1, p.y + h - 1);
}

void RasterScreen::set_palette_entry(int index, std::int32_t value) {
    if (index < 0 || index > 15) throw PlatformError(illegal_function_call);
    // Comes after the index check, so a bad index throws even with -1.
    if (value == -1) return;
    const Rgb6 colour{static_cast<std::uint8_t>(value & 255),
                      static_cast<std::uint8_t>((value >> 8) & 255),
                      static_cast<std::uint8_t>((value >> 16) & 255)};
    // The shift refuses anything above the three channel bytes, negative values included. 4134154
    // passes as red 10, green 21, blue 63.
    if ((value >> 24) != 0 || colour.red > 63 || colour.green > 63 || colour.blue > 63) {
        throw PlatformError(illegal_function_call);
    }
    if (palette_[index] == colour) return;
    palette_[index] = colour;
    // The stored indices stay the same, but pixels anywhere may show this entry, so the whole
    // screen is marked.
    note_change();
}

} // namespace cellpaint
