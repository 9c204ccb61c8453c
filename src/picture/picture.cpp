#include "picture/picture.h"

#include "platform/console.h"
#include "platform/numbers.h"

namespace cellpaint {

int cell_pitch(const ProgramState& state) {
    return static_cast<int>(round_half_even(400.0f / static_cast<float>(state.grid_size)));
}

void draw_grid_lines(ProgramState& state) {
    const int s = cell_pitch(state);
    for (int a = 0; a <= 400; a += s) {
        state.screen.draw_line(at(a, 400), at(a, 0), -1);
        state.screen.draw_line(at(400, a), at(0, a), -1);
    }
}

void draw_cell(ProgramState& state, int i, int j, int colour) {
    // Each step in single precision: for sizes that do not divide 400 the rounding decides
    // which edge pixels a cell covers.
    const float n = state.grid_size;
    const float side = 400.0f / n - 1.0f;
    const float left = 400.0f * (static_cast<float>(i) / n);
    const float top = 400.0f * (static_cast<float>(j) / n);
    state.screen.fill_box(at(left + 1.0f, top + 1.0f), at(left + side, top + side), colour);
}

void draw_picture(ProgramState& state) {
    for (int i = 0; i < state.grid_size; ++i)
        for (int j = 0; j < state.grid_size; ++j)
            draw_cell(state, i, j, state.cells[i][j]);
}

void draw_preview(ProgramState& state) {
    for (int i = 0; i < state.grid_size; ++i)
        for (int j = 0; j < state.grid_size; ++j) {
            const PixelPosition p = preview_pixel(state, i, j);
            state.screen.set_pixel(at(p.x, p.y), state.cells[i][j]);
        }
}

void draw_preview_frame(ProgramState& state, int colour) {
    const int top = state.swatch_size + 6;
    state.screen.draw_box(at(409, top), at(409 + state.grid_size + 1, top + state.grid_size + 1),
                          colour);
}

void draw_colour_bar_cell(ProgramState& state, int k) {
    const int s = state.swatch_size;
    state.screen.fill_box(at(401 + s * k, 0), at(401 + s * k + s, s), k);
}

void draw_colour_bar(ProgramState& state) {
    for (int k = 0; k < 16; ++k)
        draw_colour_bar_cell(state, k);
}

void clear_prompt_row(ProgramState& state, int row) {
    state.console.set_cursor(row, 1);
    state.console.print_spaces(50);
    state.console.set_cursor(row, 1);
}

void keep_picture_for_undo(ProgramState& state) {
    for (int i = 0; i < state.grid_size; ++i)
        for (int j = 0; j < state.grid_size; ++j)
            state.undo_cells[i][j] = state.cells[i][j];
}

} // namespace cellpaint
