#include "editor/circle_tool.h"

#include <cstdint>
#include <vector>

#include "menu/options_menu.h"
#include "picture/program_state.h"
#include "picture/questions.h"
#include "picture/redraws.h"
#include "platform/waiting.h"

namespace cellpaint {

namespace {

constexpr double pause_before_centre = 0.3;

std::int16_t ask_radius(ProgramState& state) {
    // The row may still show a longer answer to an earlier question.
    clear_prompt_row(state.console, question_row);
    return ask_integer_on_row(
        state, question_row, "Radius ", [](std::int16_t radius) { return radius >= 0; },
        "A radius is 0 or more");
}

bool in_picture_square(const ProgramState& state, int x, int y) {
    const int n = state.picture().grid_size();
    return x >= preview_origin.x && x < preview_origin.x + n && y >= preview_origin.y &&
           y < preview_origin.y + n;
}

// The circle belongs to the picture alone: wherever it ran over the frame, the grid, the
// colour bar or the text, the screen gets back what it showed before.
void keep_circle_inside_picture(ProgramState& state, const std::vector<std::uint8_t>& before) {
    const std::uint8_t* now = state.screen.pixels();
    for (int y = 0; y < RasterScreen::height; ++y)
        for (int x = 0; x < RasterScreen::width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * RasterScreen::width + x;
            if (now[i] != before[i] && !in_picture_square(state, x, y))
                state.screen.set_pixel(at(x, y), before[i]);
        }
}

// Cells whose preview pixel the circle covered take the current colour, with the whole
// picture kept for undo first, as a fill does. The preview shows exactly the cells before the
// circle is drawn, so a covered pixel is one that now differs from its cell.
void take_circle_into_picture(ProgramState& state) {
    const std::int16_t colour = state.current_colour;
    std::vector<PixelPosition> changed;
    const int n = state.picture().grid_size();
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const PixelPosition p = preview_pixel(i, j);
            if (state.picture().cell(i, j) != colour && state.screen.get_pixel(p.x, p.y) == colour)
                changed.push_back({i, j});
        }
    if (changed.empty()) return;
    keep_picture_for_undo(state);
    for (const PixelPosition cell : changed) {
        state.edits.set_cell(cell.x, cell.y, colour);
        draw_cell(state.screen, state.picture(), cell.x, cell.y, colour);
    }
}

} // namespace

Outcome circle_tool(ProgramState& state) {
    wait_until(state.host, state.host.now() + pause_before_centre);

    // The wait for the centre ends the program as the editing loop would. Other keys stay:
    // typed ahead, they answer the radius question.
    constexpr const char* waiting = "Circle: click the centre";
    state.host.show_title_note(waiting, Host::forever);
    PointerReading reading;
    while (reading.buttons != PointerReading::left) {
        if (state.host.close_requested()) {
            state.host.show_title_note("", 0);
            const Outcome outcome = close_program(state);
            if (outcome != Outcome::go_on) return outcome;
            state.host.show_title_note(waiting, Host::forever);
        }
        reading = state.mouse.read_pointer(reading);
        if (state.console.take_key_if(keys::ctrl_end)) return Outcome::end;
    }
    state.host.show_title_note("", 0);

    state.console.play_tone(500, 10);
    const std::int16_t radius = ask_radius(state);
    const int pitch = cell_pitch(state.picture().grid_size());
    const int c = reading.x / pitch;
    const int r = reading.y / pitch;

    state.history.begin_step("circle");
    draw_preview(state.screen, state.picture());
    const std::vector<std::uint8_t> before(
        state.screen.pixels(), state.screen.pixels() + RasterScreen::width * RasterScreen::height);
    const PixelPosition centre = preview_pixel(c, r);
    state.screen.draw_circle(at(centre.x, centre.y), radius, state.current_colour);
    keep_circle_inside_picture(state, before);
    take_circle_into_picture(state);
    state.history.end_step();

    clear_prompt_row(state.console, circle_numbers_row);
    state.console.print_int_zone(static_cast<std::int16_t>(c));
    state.console.print_int_zone(static_cast<std::int16_t>(r));
    state.console.print_int_zone(radius);
    state.console.print_int(state.current_colour);
    return Outcome::go_on;
}

} // namespace cellpaint
