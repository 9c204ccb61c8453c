#include "editor/editing_loop.h"

#include <optional>

#include "editor/circle_tool.h"
#include "editor/flood_fill.h"
#include "editor/palette_editing.h"
#include "menu/options_menu.h"
#include "picture/picture.h"

namespace cellpaint {

namespace {

constexpr int left_button = 1;
constexpr int right_button = 2;
constexpr int both_buttons = 3;

// Painting and erasing share one rule; a press outside the picture (left of or above it, or
// past the last cell of a size that does not divide 400) is left alone, so nothing is drawn
// or stored outside the picture.
void set_cell(ProgramState& state, int x, int y, std::int16_t colour) {
    const std::optional<Cell> cell = cell_at(state, x, y);
    if (!cell) return;
    const auto [c, r] = *cell;
    state.mouse.mouse_hide();
    draw_cell(state, c, r, colour);
    state.undo_cells[c][r] = state.cells[c][r];
    state.cells[c][r] = colour;
    state.mouse.mouse_show();
}

void undo(ProgramState& state) {
    draw_grid_lines(state);
    const int n = state.grid_size();
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            state.cells[i][j] = state.undo_cells[i][j];
            draw_cell(state, i, j, state.cells[i][j]);
        }
    draw_preview(state);
}

void select_colour(ProgramState& state, int x) {
    state.current_colour = static_cast<std::int16_t>(colour_bar_index(x));
    const Rect& swatch = colour_swatch;
    state.screen.fill_box(swatch.top_left(), swatch.bottom_right(), state.current_colour);
    state.screen.draw_box(swatch.top_left(), swatch.bottom_right(),
                          (state.current_colour + 8) % 16);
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
        if (state.host.close_requested()) close_program(state);

        const int x = pointer_x;
        const int y = pointer_y;
        switch (button_state) {
        case left_button:
            if (tool_area.strictly_contains(x, y)) circle_tool(state);
            if (undo_strip.strictly_contains(x, y)) undo(state);
            if (grid_hit.strictly_contains(x, y)) set_cell(state, x, y, state.current_colour);
            if (colour_bar_hit.strictly_contains(x, y)) select_colour(state, x);
            if (menu_bar.strictly_contains(x, y)) {
                options_menu(state);
                if (state.new_requested == 1) return;
            }
            draw_preview(state);
            break;
        case right_button:
            if (grid_hit.strictly_contains(x, y)) set_cell(state, x, y, 0);
            draw_preview(state);
            break;
        case both_buttons:
            state.mouse.mouse_hide();
            if (grid_hit.strictly_contains(x, y)) flood_fill(state, x, y);
            if (colour_bar_hit.strictly_contains(x, y)) edit_palette_entry(state, x);
            state.mouse.mouse_show();
            break;
        default:
            break;
        }
    }
}

} // namespace cellpaint
