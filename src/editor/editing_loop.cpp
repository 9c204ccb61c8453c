#include "editor/editing_loop.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "editor/circle_tool.h"
#include "editor/flood_fill.h"
#include "editor/palette_editing.h"
#include "files/unsaved_changes.h"
#include "menu/options_menu.h"
#include "picture/picture.h"
#include "platform/line_rule.h"

namespace cellpaint {

namespace {

constexpr int left_button = 1;
constexpr int right_button = 2;
constexpr int both_buttons = 3;
// People press "both buttons" one after the other; a second button this soon after the first,
// on the same cell, makes a chord with it.
constexpr double chord_window = 0.1;

bool same_cell(const Cell& a, const Cell& b) {
    return a.column == b.column && a.row == b.row;
}

// The undo value changes only with the cell, so holding a button on a cell keeps what undo
// brings back.
void set_cell(ProgramState& state, Cell cell, std::int16_t colour) {
    const auto [c, r] = cell;
    draw_cell(state, c, r, colour);
    if (state.cells[c][r] == colour) return;
    state.undo_cells[c][r] = state.cells[c][r];
    state.cells[c][r] = colour;
}

// Painting and erasing share one rule. Every cell on the line from the last pass's cell is
// set, so a stroke has no gaps however far the pointer moved between two readings.
void stroke(ProgramState& state, Cell from, Cell to, std::int16_t colour) {
    state.mouse.mouse_hide();
    line_points({from.column, from.row}, {to.column, to.row}, [&](int c, int r) {
        set_cell(state, {c, r}, colour);
    });
    state.mouse.mouse_show();
}

void undo(ProgramState& state) {
    draw_grid_lines(state);
    const int n = state.grid_size();
    // The same fills in the same order as taking back and drawing cell by cell, without the
    // edge lookup for every cell.
    for (int i = 0; i < n; ++i)
        std::copy_n(state.undo_cells[i].begin(), n, state.cells[i].begin());
    draw_picture(state);
    draw_preview(state);
}

void select_colour(ProgramState& state, int x) {
    state.current_colour = static_cast<std::int16_t>(colour_bar_index(x));
    const Rect& swatch = colour_swatch;
    state.screen.fill_box(swatch.top_left(), swatch.bottom_right(), state.current_colour);
    state.screen.draw_box(swatch.top_left(), swatch.bottom_right(),
                          (state.current_colour + 8) % 16);
}

// The last cell a held button painted or erased.
struct StrokeEnd {
    std::int16_t buttons;
    Cell cell;
};

// A press of one button on a cell, with what the cell held before it.
struct LonePress {
    std::int16_t buttons;
    Cell cell;
    double time;
    std::int16_t colour;
    std::int16_t undo;
};

// The first button of a chord acted alone for a moment; taking that back lets the fill start
// from the cell's own colour, whichever button landed first.
void take_back(ProgramState& state, const LonePress& press) {
    const auto [c, r] = press.cell;
    state.cells[c][r] = press.colour;
    state.undo_cells[c][r] = press.undo;
    draw_cell(state, c, r, press.colour);
}

} // namespace

void editing_loop(ProgramState& state) {
    state.current_colour = 0;
    std::int16_t button_state = 0, pointer_x = 0, pointer_y = 0;
    std::optional<StrokeEnd> stroke_end;
    std::optional<LonePress> lone_press;
    // Once both buttons were down, letting go of one of them must not paint, erase or pick a
    // colour; single buttons wait until every button is up.
    bool chord_held = false;
    for (;;) {
        std::int16_t function = read_pointer;
        state.mouse.mouse_call(function, button_state, pointer_x, pointer_y);
        if (state.console.poll_key() == keys::ctrl_end) end_program();
        // A window close waits for a pass, so a question being answered is never cut off.
        if (state.host.close_requested()) close_program(state);
        const bool new_press = !state.press.held();
        state.press.note(button_state, pointer_x, pointer_y);

        const int x = pointer_x;
        const int y = pointer_y;
        // Undo, the circle tool and the menu answer to a press, not to a held button sliding in.
        const auto pressed_in = [&](const Rect& area) {
            return area.strictly_contains(x, y) && state.press.began_in(area);
        };
        // A press outside the picture (left of or above it, or past the last cell of a size
        // that does not divide 400) reaches no cell, so nothing is drawn or stored there.
        const std::optional<Cell> cell =
            grid_hit.strictly_contains(x, y) ? cell_at(state, x, y) : std::nullopt;
        const bool single = button_state == left_button || button_state == right_button;
        if (button_state == 0) chord_held = false;

        const std::optional<StrokeEnd> last_end = std::exchange(stroke_end, std::nullopt);
        const std::optional<LonePress> chord_start = std::exchange(lone_press, std::nullopt);
        if (chord_held && single) continue;
        if (single && cell) {
            if (chord_start && chord_start->buttons == button_state &&
                same_cell(chord_start->cell, *cell)) {
                lone_press = chord_start;
            } else if (new_press) {
                const auto [c, r] = *cell;
                lone_press = LonePress{button_state, *cell, state.host.now(), state.cells[c][r],
                                       state.undo_cells[c][r]};
            }
        }
        const auto paint = [&](std::int16_t colour) {
            const bool going_on = last_end && last_end->buttons == button_state;
            stroke(state, going_on ? last_end->cell : *cell, *cell, colour);
            stroke_end = StrokeEnd{button_state, *cell};
        };

        switch (button_state) {
        case left_button:
            if (pressed_in(tool_area)) circle_tool(state);
            if (pressed_in(undo_strip)) undo(state);
            if (cell) paint(state.current_colour);
            if (colour_bar_hit.strictly_contains(x, y)) select_colour(state, x);
            if (pressed_in(menu_bar)) {
                options_menu(state);
                if (state.new_requested == 1) return;
            }
            draw_preview(state);
            break;
        case right_button:
            if (cell) paint(0);
            draw_preview(state);
            break;
        case both_buttons:
            chord_held = true;
            state.mouse.mouse_hide();
            if (cell) {
                if (chord_start && same_cell(chord_start->cell, *cell) &&
                    state.host.now() - chord_start->time <= chord_window)
                    take_back(state, *chord_start);
                flood_fill(state, x, y);
            }
            if (colour_bar_hit.strictly_contains(x, y)) edit_palette_entry(state, x);
            state.mouse.mouse_show();
            break;
        default:
            break;
        }
        show_window_title(state);
    }
}

} // namespace cellpaint
