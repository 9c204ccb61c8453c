#include "picture/picture.h"

#include <algorithm>
#include <utility>

#include "platform/console.h"
#include "platform/numbers.h"

namespace cellpaint {

namespace {

// The part of the grid's bottom line (y = 400 in the first prompt row) under the blanked columns.
void restore_bottom_grid_line(ProgramState& state, int first_column, int last_column) {
    const Rect& g = grid_area;
    const int from = (first_column - 1) * 8;
    const int to = std::min(g.right, last_column * 8 - 1);
    if (from <= to) state.screen.draw_line(at(to, g.bottom), at(from, g.bottom), -1);
}

} // namespace

ProgramState::ProgramState(Platform& p)
    : platform(p), host(p.host), screen(p.screen), console(p.console), mouse(p.host) {
    console.on_row_cleared([this](int row, int first, int last) {
        if (row == first_prompt_row) restore_bottom_grid_line(*this, first, last);
    });
}

// The console outlives a restart; the next start's state puts its own hooks in.
ProgramState::~ProgramState() {
    console.on_row_cleared(nullptr);
    console.on_report(nullptr);
}

bool ProgramState::set_grid_size(int n) {
    if (n < min_grid_size || n > max_grid_size) return false;
    grid_size_ = static_cast<std::int16_t>(n);
    return true;
}

int cell_pitch(const ProgramState& state) {
    return static_cast<int>(
        round_half_even(static_cast<float>(grid_side) / static_cast<float>(state.grid_size())));
}

std::optional<Cell> cell_at(const ProgramState& state, int x, int y) {
    // Division truncates towards zero, so a position just left of or above the grid would
    // otherwise give column or row 0.
    if (x < 0 || y < 0) return std::nullopt;
    const int pitch = cell_pitch(state);
    const Cell cell{x / pitch, y / pitch};
    if (cell.column >= state.grid_size() || cell.row >= state.grid_size()) return std::nullopt;
    return cell;
}

void draw_grid_lines(ProgramState& state) {
    const int s = cell_pitch(state);
    const Rect& g = grid_area;
    for (int a = 0; a <= grid_side; a += s) {
        state.screen.draw_line(at(g.left + a, g.bottom), at(g.left + a, g.top), -1);
        state.screen.draw_line(at(g.right, g.top + a), at(g.left, g.top + a), -1);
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
[[gnu::noinline, gnu::cold]] void draw_cell_by_rule(ProgramState& state, int i, int j, int colour) {
    const auto [first, second] = cell_corners(state.grid_size(), i, j);
    state.screen.fill_box(first, second, colour);
}

} // namespace

void draw_cell(ProgramState& state, int i, int j, int colour) {
    const int n = state.grid_size();
    if (i < 0 || j < 0 || i >= max_grid_size || j >= max_grid_size) {
        draw_cell_by_rule(state, i, j, colour);
        return;
    }
    const CellEdges& edges = cell_edges(n);
    state.screen.fill_box(PixelPosition{edges.low[i], edges.low[j]},
                          PixelPosition{edges.high[i], edges.high[j]}, colour);
}

void draw_picture(ProgramState& state) {
    // The fills of draw_cell in its order, with the edges looked up once.
    const int n = state.grid_size();
    const CellEdges& edges = cell_edges(n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            state.screen.fill_box(PixelPosition{edges.low[i], edges.low[j]},
                                  PixelPosition{edges.high[i], edges.high[j]}, state.cells[i][j]);
}

void draw_preview(ProgramState& state) {
    const int n = state.grid_size();
    state.screen.set_pixel_block(preview_pixel(0, 0), n, n, state.cells[0].data(), max_grid_size);
}

void draw_preview_frame(ProgramState& state, int colour) {
    const Rect frame = preview_frame(state.grid_size());
    state.screen.draw_box(frame.top_left(), frame.bottom_right(), colour);
}

void draw_colour_bar_cell(ProgramState& state, int k) {
    const Rect cell = colour_bar_cell(k);
    state.screen.fill_box(cell.top_left(), cell.bottom_right(), k);
}

void draw_colour_bar(ProgramState& state) {
    for (int k = 0; k < 16; ++k)
        draw_colour_bar_cell(state, k);
}

void clear_prompt_row(ProgramState& state, int row) {
    state.console.set_cursor(row, 1);
    state.console.print_spaces(prompt_columns);
    state.console.set_cursor(row, 1);
}

void draw_bottom_grid_line(ProgramState& state) {
    const Rect& g = grid_area;
    state.screen.draw_line(at(g.right, g.bottom), at(g.left, g.bottom), -1);
}

void keep_picture_for_undo(ProgramState& state) {
    const int n = state.grid_size();
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            state.undo_cells[i][j] = state.cells[i][j];
}

} // namespace cellpaint
