#include "editor/editing_loop.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "editor/circle_tool.h"
#include "editor/flood_fill.h"
#include "editor/palette_editing.h"
#include "files/unsaved_changes.h"
#include "menu/options_menu.h"
#include "picture/program_state.h"
#include "picture/redraws.h"
#include "platform/line_rule.h"

namespace cellpaint {

namespace {

// People press "both buttons" one after the other; a second button this soon after the first,
// on the same cell, makes a chord with it.
constexpr double chord_window = 0.1;

// The undo value changes only with the cell, so holding a button on a cell keeps what undo
// brings back.
void set_cell(ProgramState& state, Cell cell, std::int16_t colour) {
    const auto [c, r] = cell;
    draw_cell(state.screen, state.picture(), c, r, colour);
    const std::int16_t before = state.picture().cell(c, r);
    if (before == colour) return;
    state.undo_cells[c][r] = before;
    state.edits.set_cell(c, r, colour);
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
    draw_grid_lines(state.screen, state.picture());
    const int n = state.picture().grid_size();
    // The same fills in the same order as taking back and drawing cell by cell, without the
    // edge lookup for every cell.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            state.edits.set_cell(i, j, state.undo_cells[i][j]);
    draw_picture(state.screen, state.picture());
    draw_preview(state.screen, state.picture());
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
    state.edits.set_cell(c, r, press.colour);
    state.undo_cells[c][r] = press.undo;
    draw_cell(state.screen, state.picture(), c, r, press.colour);
}

} // namespace

Outcome editing_loop(ProgramState& state) {
    state.current_colour = 0;
    PointerReading reading;
    std::optional<StrokeEnd> stroke_end;
    std::optional<LonePress> lone_press;
    // Once both buttons were down, letting go of one of them must not paint, erase or pick a
    // colour; single buttons wait until every button is up.
    bool chord_held = false;
    for (;;) {
        const bool new_press = !state.mouse.press_start();
        reading = state.mouse.read_pointer(reading);
        if (state.console.poll_key_value() == keys::ctrl_end) return Outcome::end;
        // A window close waits for a pass, so a question being answered is never cut off.
        if (state.host.close_requested() && close_program(state) == Outcome::end)
            return Outcome::end;
        const std::int16_t buttons = reading.buttons;
        const int x = reading.x;
        const int y = reading.y;
        // Undo, the circle tool and the menu answer to a press, not to a held button sliding in.
        const auto pressed_in = [&](const Rect& area) {
            return area.strictly_contains(x, y) && state.press_began_in(area);
        };
        // A press outside the picture (left of or above it, or past the last cell of a size
        // that does not divide 400) reaches no cell, so nothing is drawn or stored there.
        const std::optional<Cell> cell =
            grid_hit.strictly_contains(x, y) ? cell_at(state.picture(), x, y) : std::nullopt;
        const bool single = buttons == PointerReading::left || buttons == PointerReading::right;
        if (buttons == 0) chord_held = false;

        const std::optional<StrokeEnd> last_end = std::exchange(stroke_end, std::nullopt);
        const std::optional<LonePress> chord_start = std::exchange(lone_press, std::nullopt);
        if (chord_held && single) continue;
        if (single && cell) {
            if (chord_start && chord_start->buttons == buttons && chord_start->cell == *cell) {
                lone_press = chord_start;
            } else if (new_press) {
                const auto [c, r] = *cell;
                lone_press = LonePress{buttons, *cell, state.host.now(), state.picture().cell(c, r),
                                       state.undo_cells[c][r]};
            }
        }
        const auto paint = [&](std::int16_t colour) {
            const bool going_on = last_end && last_end->buttons == buttons;
            stroke(state, going_on ? last_end->cell : *cell, *cell, colour);
            stroke_end = StrokeEnd{buttons, *cell};
        };

        switch (buttons) {
        case PointerReading::left:
            if (pressed_in(tool_area)) circle_tool(state);
            if (pressed_in(undo_strip)) undo(state);
            if (cell) paint(state.current_colour);
            if (colour_bar_hit.strictly_contains(x, y)) select_colour(state, x);
            if (pressed_in(menu_bar)) {
                const Outcome outcome = options_menu(state);
                if (outcome != Outcome::go_on) return outcome;
            }
            draw_preview(state.screen, state.picture());
            break;
        case PointerReading::right:
            if (cell) paint(0);
            draw_preview(state.screen, state.picture());
            break;
        case PointerReading::left_and_right:
            chord_held = true;
            state.mouse.mouse_hide();
            if (cell) {
                if (chord_start && chord_start->cell == *cell &&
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
