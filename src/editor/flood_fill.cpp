#include "editor/flood_fill.h"

#include <optional>

#include "picture/program_state.h"
#include "picture/redraws.h"

namespace cellpaint {

// The preview is the canvas: framed in the current colour, it holds the region fill inside
// the picture, and the filled pixels are read back into the cells.
void flood_fill(ProgramState& state, int pointer_x, int pointer_y) {
    // Outside the picture the start pixel would lie on or outside the frame.
    const std::optional<Cell> cell = cell_at(state.picture(), pointer_x, pointer_y);
    if (!cell) return;

    draw_preview(state.screen, state.picture());
    draw_preview_frame(state.screen, state.picture(), state.current_colour);
    const PixelPosition start = preview_pixel(cell->column, cell->row);
    state.screen.paint_region(at(start.x, start.y), state.current_colour, state.current_colour);
    draw_preview_frame(state.screen, state.picture(), 15);
    const auto filled = [&](int i, int j) {
        const PixelPosition p = preview_pixel(i, j);
        return static_cast<std::int16_t>(state.screen.get_pixel(p.x, p.y));
    };
    const int n = state.picture().grid_size();
    // A fill that changes nothing, such as a second pass with both buttons held, leaves the
    // undo store alone, so undo still brings back the picture from before the fill.
    bool changes = false;
    for (int i = 0; i < n && !changes; ++i)
        for (int j = 0; j < n && !changes; ++j)
            changes = filled(i, j) != state.picture().cell(i, j);
    if (changes) {
        keep_picture_for_undo(state);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                state.edits.set_cell(i, j, filled(i, j));
    }
    draw_grid_lines(state.screen, state.picture());
    draw_picture(state.screen, state.picture());
}

} // namespace cellpaint
