#include "editor/editing_loop.h"

#include <string_view>

#include "editor/circle_tool.h"
#include "editor/flood_fill.h"
#include "editor/palette_editing.h"
#include "editor/picture.h"
#include "menu/options_menu.h"

namespace cellpaint {

namespace {

constexpr int left_button = 1;
constexpr int right_button = 2;
constexpr int both_buttons = 3;

bool in_tool_area(int x, int y) {
    return x > 420 && y > 350;
}
bool in_undo_strip(int x, int y) {
    return x < 399 && y > 400;
}
bool in_grid(int x, int y) {
    return x < 399 && y < 399;
}
bool in_colour_bar(const ProgramState& state, int x, int y) {
    return x > 401 && y < state.swatch_size;
}
bool in_menu_bar(int x, int y) {
    return x > 420 && x < 620 && y > 125 && y < 141;
}

// Painting and erasing share one rule; a cell beyond the picture (only possible with a size
// that does not divide 400) is left alone, so nothing is drawn or stored outside the picture.
void set_cell(ProgramState& state, int x, int y, std::int16_t colour) {
    const int pitch = cell_pitch(state);
    const int c = x / pitch;
    const int r = y / pitch;
    if (c >= state.grid_size || r >= state.grid_size) return;
    state.mouse.mouse_hide();
    draw_cell(state, c, r, colour);
    state.undo_cells[c][r] = state.cells[c][r];
    state.cells[c][r] = colour;
    state.mouse.mouse_show();
}

void undo(ProgramState& state) {
    draw_grid_lines(state);
    for (int i = 0; i < state.grid_size; ++i)
        for (int j = 0; j < state.grid_size; ++j) {
            state.cells[i][j] = state.undo_cells[i][j];
            draw_cell(state, i, j, state.cells[i][j]);
        }
    draw_preview(state);
}

void select_colour(ProgramState& state, int x) {
    state.current_colour = static_cast<std::int16_t>((x - 401) / state.swatch_size);
    state.screen.fill_box(at(0, 401), at(21, 421), state.current_colour);
    state.screen.draw_box(at(0, 401), at(21, 421), (state.current_colour + 8) % 16);
}

} // namespace

void editing_loop(ProgramState& state) {
    state.current_colour = 0;
    std::int16_t button_state = 0, pointer_x = 0, pointer_y = 0;
    for (;;) {
        std::int16_t function = read_pointer;
        state.mouse.mouse_call(function, button_state, pointer_x, pointer_y);
        if (state.console.poll_key_value() == keys::ctrl_end) end_program(state.platform.channel);
        // A window close waits for a pass, so a question being answered is never cut off.
        if (state.host.close_requested()) end_program(state.platform.channel);

        const int x = pointer_x;
        const int y = pointer_y;
        switch (button_state) {
        case left_button:
            if (in_tool_area(x, y)) circle_tool(state);
            if (in_undo_strip(x, y)) undo(state);
            if (in_grid(x, y)) set_cell(state, x, y, state.current_colour);
            if (in_colour_bar(state, x, y)) select_colour(state, x);
            if (in_menu_bar(x, y)) {
                options_menu(state);
                if (state.new_requested == 1) return;
            }
            draw_preview(state);
            break;
        case right_button:
            if (in_grid(x, y)) set_cell(state, x, y, 0);
            draw_preview(state);
            break;
        case both_buttons:
            state.mouse.mouse_hide();
            if (in_grid(x, y)) flood_fill(state, x, y);
            if (in_colour_bar(state, x, y)) edit_palette_entry(state, x);
            state.mouse.mouse_show();
            break;
        default:
            break;
        }
    }
}

} // namespace cellpaint
