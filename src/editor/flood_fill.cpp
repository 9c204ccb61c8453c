#include "editor/flood_fill.h"

#include "picture/picture.h"

namespace cellpaint {

// The preview is the canvas: framed in the current colour, it holds the region fill inside
// the picture, and the filled pixels are read back into the cells.
void flood_fill(ProgramState& state, int pointer_x, int pointer_y) {
    const int pitch = cell_pitch(state);
    const int c = pointer_x / pitch;
    const int r = pointer_y / pitch;
    // Beyond the picture the start pixel would lie on or outside the frame.
    if (c >= state.grid_size || r >= state.grid_size) return;

    draw_preview(state);
    draw_preview_frame(state, state.current_colour);
    const PixelPosition start = preview_pixel(state, c, r);
    state.screen.paint_region(at(start.x, start.y), state.current_colour, state.current_colour);
    draw_preview_frame(state, 15);
    keep_picture_for_undo(state);
    for (int i = 0; i < state.grid_size; ++i)
        for (int j = 0; j < state.grid_size; ++j) {
            const PixelPosition p = preview_pixel(state, i, j);
            state.cells[i][j] = static_cast<std::int16_t>(state.screen.get_pixel(p.x, p.y));
        }
    draw_grid_lines(state);
    draw_picture(state);
}

} // namespace cellpaint
