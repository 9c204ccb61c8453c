#pragma once

// The redraws that the menu and the editor share. Drawing takes the screen and the picture; it
// neither hides the pointer nor changes the picture.

#include <optional>

#include "picture/layout.h"
#include "picture/picture.h"
#include "platform/raster_screen.h"

namespace cellpaint {

class Console;

struct Cell {
    int column = 0;
    int row = 0;
    friend bool operator==(const Cell&, const Cell&) = default;
};

// Step of the grid lines and divisor of the pointer-to-cell rule.
int cell_pitch(int grid_size);

// The cell under a pointer position; none left of or above the grid, or past the last cell
// of a size that does not divide 400.
std::optional<Cell> cell_at(const Picture& picture, int x, int y);

// Where the preview shows cell (column, row).
constexpr PixelPosition preview_pixel(int column, int row) {
    return {preview_origin.x + column, preview_origin.y + row};
}

void draw_grid_lines(RasterScreen& screen, const Picture& picture);
void draw_cell(RasterScreen& screen, const Picture& picture, int i, int j, int colour);
void draw_picture(RasterScreen& screen, const Picture& picture);
void draw_preview(RasterScreen& screen, const Picture& picture);
void draw_preview_frame(RasterScreen& screen, const Picture& picture, int colour);
void draw_colour_bar_cell(RasterScreen& screen, int k);
void draw_colour_bar(RasterScreen& screen);
// The grid area and the preview with its frame drawn afresh, as for a picture that may have
// another size than the one shown.
void redraw_picture_view(RasterScreen& screen, const Picture& picture);
// The screen's colour of palette entry k as the picture has it (an entry of -1 keeps it).
void show_palette_entry(RasterScreen& screen, const Picture& picture, int k);
void clear_prompt_row(Console& console, int row);
// The grid's bottom line lies in the first prompt row; clearing that row takes it away.
void draw_bottom_grid_line(RasterScreen& screen);

} // namespace cellpaint
