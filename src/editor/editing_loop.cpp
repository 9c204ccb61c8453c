#include "editor/editing_loop.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string_view>
#include <utility>

#include "editor/circle_tool.h"
#include "editor/flood_fill.h"
#include "editor/palette_editing.h"
#include "files/opening.h"
#include "files/unsaved_changes.h"
#include "menu/options_menu.h"
#include "picture/program_state.h"
#include "picture/questions.h"
#include "picture/redraws.h"
#include "platform/line_rule.h"

namespace cellpaint {

namespace {

// People press "both buttons" one after the other; a second button this soon after the first,
// on the same cell, makes a chord with it.
constexpr double chord_window = 0.1;
// How long the title tells what an undo or redo did.
constexpr double note_seconds = 3;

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

// The part of the line from a to b over positions that reach a cell, none where it misses
// them all; so a stroke that leaves the grid between two readings still reaches its edge.
std::optional<std::pair<Cell, Cell>> cells_crossed(const Picture& picture, PixelPosition a,
                                                   PixelPosition b) {
    const int n = picture.grid_size();
    const double last = std::min(grid_hit.right - 1, n * cell_pitch(n) - 1);
    double t0 = 0, t1 = 1;
    const double dx = b.x - a.x, dy = b.y - a.y;
    // Clips the line to one side: p * t <= q for the part kept.
    const auto keep = [&](double p, double q) {
        if (p == 0) return q >= 0;
        const double t = q / p;
        if (p < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        return t0 <= t1;
    };
    if (!keep(-dx, a.x) || !keep(dx, last - a.x) || !keep(-dy, a.y) || !keep(dy, last - a.y))
        return std::nullopt;
    const auto cell_at_t = [&](double t) {
        const auto coordinate = [&](double from, double d) {
            return std::clamp(static_cast<int>(std::lround(from + t * d)), 0,
                              static_cast<int>(last));
        };
        return *cell_at(picture, coordinate(a.x, dx), coordinate(a.y, dy));
    };
    return std::pair{cell_at_t(t0), cell_at_t(t1)};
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

// Where the last reading of a held button that paints or erases was, in the grid or not.
struct StrokeEnd {
    std::int16_t buttons;
    PixelPosition at;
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

// The menu's commands that a key runs in the editing loop, by the item they run.
struct Shortcut {
    Key key;
    std::size_t item;
};
constexpr std::array<Shortcut, 5> shortcuts{{{keys::ctrl('S'), 1},
                                             {keys::ctrl_shift('S'), 2},
                                             {keys::ctrl('N'), 4},
                                             {keys::ctrl('O'), 5},
                                             {keys::ctrl('Q'), 9}}};

// A step of the history for the press now held, unless one is open.
void step_for_press(ProgramState& state, std::string_view name) {
    if (!state.history.step_open()) state.history.begin_step(name);
}

// Ctrl+Z and Ctrl+Y: the picture as the history has it, shown whole, and in the title for a
// moment what was taken back or done again.
void step_through_history(ProgramState& state, bool back) {
    const std::optional<History::Applied> applied =
        back ? state.history.undo() : state.history.redo();
    if (!applied) {
        state.host.show_title_note(back ? "Nothing to undo" : "Nothing to redo", note_seconds);
        return;
    }
    for (const PictureChange::EntryChange& entry : applied->change.palette)
        show_palette_entry(state.screen, state.picture(), entry.index);
    redraw_picture_view(state.screen, state.picture());
    state.host.show_title_note((back ? "Undone: " : "Redone: ") + applied->name, note_seconds);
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
        // Every key but these is dropped here.
        const std::optional<Key> key = state.console.poll_key();
        if (key == keys::ctrl_end) return Outcome::end;
        if (key == keys::ctrl('Z')) step_through_history(state, true);
        if (key == keys::ctrl('Y') || key == keys::ctrl_shift('Z'))
            step_through_history(state, false);
        // A file dropped while a question waited or the menu was open is opened now.
        if (const std::optional<std::string> dropped = state.host.take_dropped_file()) {
            state.history.begin_step("Open");
            (void)run_leavable(state, [&] { open_dropped_file(state, *dropped); });
            state.history.end_step();
            stroke_end.reset();
        }
        for (const Shortcut& shortcut : shortcuts) {
            if (key != shortcut.key) continue;
            const Outcome outcome = run_menu_command(state, shortcut.item);
            if (outcome != Outcome::go_on) return outcome;
            stroke_end.reset();
        }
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
        if (buttons == 0) {
            chord_held = false;
            state.history.end_step();
        }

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
        // A tool or the menu takes readings of its own, so the stroke starts afresh after it.
        bool took_readings = false;
        const auto paint = [&](std::int16_t colour) {
            const PixelPosition now{x, y};
            if (last_end && last_end->buttons == buttons) {
                if (const auto crossed = cells_crossed(state.picture(), last_end->at, now)) {
                    step_for_press(state, buttons == PointerReading::right ? "erase" : "stroke");
                    stroke(state, crossed->first, crossed->second, colour);
                }
            } else if (cell) {
                step_for_press(state, buttons == PointerReading::right ? "erase" : "stroke");
                stroke(state, *cell, *cell, colour);
            }
            stroke_end = StrokeEnd{buttons, now};
        };

        switch (buttons) {
        case PointerReading::left:
            if (pressed_in(tool_area)) {
                state.history.end_step();
                took_readings = true;
                Outcome outcome = Outcome::go_on;
                (void)run_leavable(state, [&] { outcome = circle_tool(state); });
                if (outcome != Outcome::go_on) return outcome;
            }
            if (pressed_in(undo_strip)) {
                step_for_press(state, "undo strip");
                undo(state);
            }
            paint(state.current_colour);
            if (colour_bar_hit.strictly_contains(x, y)) select_colour(state, x);
            if (pressed_in(menu_bar)) {
                state.history.end_step();
                took_readings = true;
                const Outcome outcome = options_menu(state);
                if (outcome != Outcome::go_on) return outcome;
            }
            draw_preview(state.screen, state.picture());
            break;
        case PointerReading::right:
            paint(0);
            draw_preview(state.screen, state.picture());
            break;
        case PointerReading::left_and_right:
            chord_held = true;
            state.mouse.mouse_hide();
            if (cell) {
                // The press may have painted or erased first; as a whole it fills.
                step_for_press(state, "fill");
                state.history.rename_step("fill");
                if (chord_start && chord_start->cell == *cell &&
                    state.host.now() - chord_start->time <= chord_window)
                    take_back(state, *chord_start);
                flood_fill(state, x, y);
            }
            if (colour_bar_hit.strictly_contains(x, y)) {
                state.history.end_step();
                took_readings = true;
                state.history.begin_step("palette entry");
                (void)run_leavable(state, [&] { edit_palette_entry(state, x); });
                state.history.end_step();
            }
            state.mouse.mouse_show();
            break;
        default:
            break;
        }
        if (took_readings) stroke_end.reset();
        show_window_title(state);
    }
}

} // namespace cellpaint
