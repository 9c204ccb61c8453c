#include "picture/redraws.h"

#include <utility>

#include "platform/console.h"
#include "platform/numbers.h"

namespace cellpaint {

int cell_pitch(int grid_size) {
    return static_cast<int>(
        round_half_even(static_cast<float>(grid_side) / static_cast<float>(grid_size)));
}

std::optional<Cell> cell_at(const Picture& picture, int x, int y) {
    // Division truncates towards zero, so a position just left of or above the grid would
    // otherwise give column or row 0.
    if (x < 0 || y < 0) return std::nullopt;
    const int pitch = cell_pitch(picture.grid_size());
    const Cell cell{x / pitch, y / pitch};
    if (cell.column >= picture.grid_size() || cell.row >= picture.grid_size()) return std::nullopt;
    return cell;
}

void draw_grid_lines(RasterScreen& screen, const Picture& picture) {
    const int s = cell_pitch(picture.grid_size());
    const Rect& g = grid_area;
    for (int a = 0; a <= grid_side; a += s) {
        screen.draw_line(at(g.left + a, g.bottom), at(g.left + a, g.top), -1);
        screen.draw_line(at(g.right, g.top + a), at(g.left, g.top + a), -1);
    }
}

namespace {

// The corners of cell (i, j) at grid size n as point arguments. Each step in single precision:
// for sizes that do not divide 400 the rounding decides which edge pixels a cell covers.
std::pair<Point, Point> cell_corners(int n, int i, int j) {
    const float size = static_cast<float>(n);
    const float side = static_cast<float>(grid_side) / size - 1.0f;
    const float left = static_cast<float>(grid_side) * (static_cast<float>(i) / size);
    const float top = static_cast<float>(grid_side) * (static_cast<float>(j) / size);
    return {at(left + 1.0f, top + 1.0f), at(left + side, top + side)};
}

// The first and last pixel of every column of cells (rows are alike) at one grid size, rounded
// from cell_corners once per size instead of three divisions for every cell drawn.
struct CellEdges {
    int size = 0;
    std::array<std::int16_t, max_grid_size> low{}, high{};
};

// Kept out of the drawing path, which then needs no stack frame of its own.
[[gnu::noinline, gnu::cold]] void fill_cell_edges(CellEdges& edges, int n) {
    for (int i = 0; i < max_grid_size; ++i) {
        const auto [first, second] = cell_corners(n, i, 0);
        edges.low[i] = static_cast<std::int16_t>(round_half_even(first.x));
        edges.high[i] = static_cast<std::int16_t>(round_half_even(second.x));
    }
    edges.size = n;
}

const CellEdges& cell_edges(int n) {
    thread_local CellEdges edges;
    if (edges.size != n) fill_cell_edges(edges, n);
    return edges;
}

// A cell past the tables, which no caller asks for, from the rule itself.
[[gnu::noinline, gnu::cold]] void draw_cell_by_rule(RasterScreen& screen, int n, int i, int j,
                                                    int colour) {
    const auto [first, second] = cell_corners(n, i, j);
    screen.fill_box(first, second, colour);
}

} // namespace

void draw_cell(RasterScreen& screen, const Picture& picture, int i, int j, int colour) {
    const int n = picture.grid_size();
    if (i < 0 || j < 0 || i >= max_grid_size || j >= max_grid_size) {
        draw_cell_by_rule(screen, n, i, j, colour);
        return;
    }
    const CellEdges& edges = cell_edges(n);
    screen.fill_box(PixelPosition{edges.low[i], edges.low[j]},
                    PixelPosition{edges.high[i], edges.high[j]}, colour);
}

void draw_picture(RasterScreen& screen, const Picture& picture) {
    // The fills of draw_cell in its order, with the edges looked up once.
    const int n = picture.grid_size();
    const CellEdges& edges = cell_edges(n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            screen.fill_box(PixelPosition{edges.low[i], edges.low[j]},
                            PixelPosition{edges.high[i], edges.high[j]}, picture.cell(i, j));
}

void draw_preview(RasterScreen& screen, const Picture& picture) {
    const int n = picture.grid_size();
    screen.set_pixel_block(preview_pixel(0, 0), n, n, picture.cells()[0].data(), max_grid_size);
}

void draw_preview_frame(RasterScreen& screen, const Picture& picture, int colour) {
    const Rect frame = preview_frame(picture.grid_size());
    screen.draw_box(frame.top_left(), frame.bottom_right(), colour);
}

void draw_colour_bar_cell(RasterScreen& screen, int k) {
    const Rect cell = colour_bar_cell(k);
    screen.fill_box(cell.top_left(), cell.bottom_right(), k);
}

void draw_colour_bar(RasterScreen& screen) {
    for (int k = 0; k < 16; ++k)
        draw_colour_bar_cell(screen, k);
}

void redraw_picture_view(RasterScreen& screen, const Picture& picture) {
    screen.fill_box(grid_area.top_left(), grid_area.bottom_right(), 0);
    draw_grid_lines(screen, picture);
    draw_picture(screen, picture);
    // From the frame's left edge, which a larger size left further down.
    const Rect& p = preview_clearing;
    screen.fill_box(at(p.left - 1, p.top), p.bottom_right(), 0);
    draw_preview(screen, picture);
    draw_preview_frame(screen, picture, RasterScreen::default_colour);
}

void show_palette_entry(RasterScreen& screen, const Picture& picture, int k) {
    screen.set_palette_entry(k, static_cast<std::int32_t>(round_half_even(picture.palette()[k])));
}

void clear_prompt_row(Console& console, int row) {
    console.set_cursor(row, 1);
    console.print_spaces(prompt_columns);
    console.set_cursor(row, 1);
}

void draw_bottom_grid_line(RasterScreen& screen) {
    const Rect& g = grid_area;
    screen.draw_line(at(g.right, g.bottom), at(g.left, g.bottom), -1);
}

} // namespace cellpaint
