#pragma once

// The fixed screen layout, each region named once for the drawing and the hit tests alike.
// Rectangles include both corners. A hit test takes the pointer strictly inside its
// rectangle, so a region's edge rows and columns answer to nothing; the hit rectangles that
// start at -1 keep positions left of or above the screen out.

#include <array>

#include "platform/raster_screen.h"

namespace cellpaint {

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    constexpr bool strictly_contains(int x, int y) const {
        return x > left && x < right && y > top && y < bottom;
    }
    // The corners as point arguments of the screen's drawing operations.
    constexpr Point top_left() const { return at(left, top); }
    constexpr Point bottom_right() const { return at(right, bottom); }
};

struct Line {
    PixelPosition from;
    PixelPosition to;
};

// The magnified picture; its outer grid lines lie on x and y = 0 and 400.
constexpr int grid_side = 400;
constexpr Rect grid_area{0, 0, grid_side, grid_side};
// Presses that reach a cell: x and y 0..398. The last pixel row and column of the grid area
// and the lines at 400 do nothing.
constexpr Rect grid_hit{-1, -1, grid_side - 1, grid_side - 1};
// Left presses below the grid, down to the screen's bottom, undo.
constexpr Rect undo_strip{-1, grid_side, grid_side - 1, RasterScreen::height};

// Sixteen palette cells, cell k from x = 401 + 15k to 416 + 15k; neighbours share a column
// and the last two columns of the last cell lie off the screen.
constexpr int swatch_size = 15;
constexpr Rect colour_bar{401, 0, 401 + 16 * swatch_size, swatch_size};
constexpr Rect colour_bar_cell(int k) {
    return {colour_bar.left + swatch_size * k, 0, colour_bar.left + swatch_size * k + swatch_size,
            swatch_size};
}
// x 402..639 and y 0..14; the colour under x is (x - 401) div swatch_size.
constexpr Rect colour_bar_hit{colour_bar.left, -1, RasterScreen::width, colour_bar.bottom};
constexpr int colour_bar_index(int x) {
    return (x - colour_bar.left) / swatch_size;
}

// The current colour, outlined.
constexpr Rect colour_swatch{0, 401, 21, 421};

// One pixel per cell: cell (i, j) at preview_origin + (i, j), framed one pixel around.
constexpr PixelPosition preview_origin{410, swatch_size + 7};
constexpr Rect preview_frame(int grid_size) {
    return {preview_origin.x - 1, preview_origin.y - 1, preview_origin.x + grid_size,
            preview_origin.y + grid_size};
}

// The bar carries label image 0 at its top-left corner and answers strictly inside.
constexpr Rect menu_bar{420, 125, 620, 141};
constexpr int menu_bar_colour = 5;

// What a change of grid size blanks right of the grid: the preview of any size with its frame's
// top, right and bottom edges, down to the row above the menu bar. The frame's left edge at
// x = 409 lies outside and stays.
constexpr Rect preview_clearing{preview_origin.x, swatch_size + 5, RasterScreen::width,
                                menu_bar.top - 1};

// The drop-down list under the bar. Each item's box is 17 rows high and shares its last row
// with the next item's first; an item answers strictly inside its box.
constexpr Rect menu_panel{420, 141, 620, 301};
struct MenuItem {
    int top;
    int background;
    int label; // index into the label images
    constexpr Rect box() const { return {menu_panel.left, top, menu_panel.right, top + 16}; }
};
constexpr std::array<MenuItem, 10> menu_items{{{141, 7, 1},
                                               {157, 7, 2},
                                               {173, 7, 3},
                                               {189, 7, 4},
                                               {205, 7, 5},
                                               {221, 7, 6},
                                               {237, 7, 7},
                                               {253, 7, 8},
                                               {269, 7, 9},
                                               {285, 3, 10}}};

// Where each label is printed, boxed and captured at start-up.
constexpr int label_text_row = 2;
constexpr int label_text_column = 2;
constexpr Rect label_box{5, 15, 205, 31};

// A box of 4 x 2 squares; the top-left square holds a diagonal line.
constexpr Rect tool_panel{420, 350, 620, 450};
constexpr int tool_square = 50;
constexpr Line tool_icon{{425, 360}, {465, 390}};
// Left presses right of and below the panel's top-left corner, to the screen's edges, start
// the circle tool.
constexpr Rect tool_area{tool_panel.left, tool_panel.top, RasterScreen::width,
                         RasterScreen::height};

// Questions and answers on text rows 26..29, columns 1..50 (x 0..399). Row 26 covers y = 400,
// so the bottom grid line lies in it.
constexpr int first_prompt_row = 26;
constexpr int last_prompt_row = 29;
constexpr int prompt_columns = 50;
// The row of the radius question and of the menu commands' questions.
constexpr int question_row = 28;
// The row where the circle tool shows its numbers.
constexpr int circle_numbers_row = last_prompt_row;

} // namespace cellpaint
