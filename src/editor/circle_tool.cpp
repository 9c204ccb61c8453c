#include "editor/circle_tool.h"

#include <vector>

#include "editor/picture.h"

namespace cellpaint {

namespace {

constexpr double pause_before_centre = 0.3;

void pause(Host& host, double seconds) {
    const double end = host.now() + seconds;
    while (host.now() < end) host.wait_for_input(end);
}

std::int16_t ask_radius(ProgramState& state) {
    for (;;) {
        state.console.set_cursor(28, 1);
        const std::int16_t radius = state.console.ask_integer("Radius ");
        if (radius >= 0) return radius;
        clear_prompt_row(state, 28);
    }
}

// Cells whose preview pixel the circle turned to the current colour take that colour, with
// the whole picture kept for undo first, as a fill does.
void take_circle_into_picture(ProgramState& state, const std::vector<int>& before) {
    const int n = state.grid_size;
    const std::int16_t colour = state.current_colour;
    std::vector<PixelPosition> changed;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const PixelPosition p = preview_pixel(state, i, j);
            if (before[i * n + j] != colour && state.screen.get_pixel(p.x, p.y) == colour &&
                state.cells[i][j] != colour)
                changed.push_back({i, j});
        }
    if (changed.empty()) return;
    state.undo_cells = state.cells;
    for (const PixelPosition cell : changed) {
        state.cells[cell.x][cell.y] = colour;
        draw_cell(state, cell.x, cell.y, colour);
    }
}

} // namespace

void circle_tool(ProgramState& state) {
    pause(state.host, pause_before_centre);

    std::int16_t buttons = 0, x = 0, y = 0;
    while (buttons != 1) {
        if (state.host.close_requested()) return;
        std::int16_t function = read_pointer;
        state.mouse.mouse_call(function, buttons, x, y);
    }

    state.console.play_tone(500, 10);
    const std::int16_t radius = ask_radius(state);
    const int pitch = cell_pitch(state);
    const int c = x / pitch;
    const int r = y / pitch;

    const int n = state.grid_size;
    std::vector<int> before(static_cast<std::size_t>(n * n));
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const PixelPosition p = preview_pixel(state, i, j);
            before[i * n + j] = state.screen.get_pixel(p.x, p.y);
        }
    const PixelPosition centre = preview_pixel(state, c, r);
    state.screen.draw_circle(at(centre.x, centre.y), radius, state.current_colour);
    take_circle_into_picture(state, before);

    state.console.set_cursor(29, 1);
    state.console.print_int_zone(static_cast<std::int16_t>(c));
    state.console.print_int_zone(static_cast<std::int16_t>(r));
    state.console.print_int_zone(radius);
    state.console.print_int(state.current_colour);
}

} // namespace cellpaint
