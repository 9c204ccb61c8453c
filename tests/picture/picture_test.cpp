/*
 * Checks the arithmetic that places cells, grid lines, preview, colour bar and prompt rows on the
 * screen. A test sets the size or the cells through state.edits, calls one of the drawing
 * functions and measures the result in pixels. bounds_of finds the box a colour covers, so it only
 * works on a screen where nothing else has that colour; hence the clearing between drawings.
 */
#include "picture/program_state.h"
#include "picture/redraws.h"

#include <gtest/gtest.h>

#include <cmath>

#include "picture/picture_fixture.h"

namespace cellpaint::testing {
namespace {

class PictureTest : public PictureFixture {
  protected:
    // Both corners belong to the box, so {1, 1, 19, 19} is 19 pixels wide.
    struct Box {
        int left, top, right, bottom;
        friend bool operator==(const Box&, const Box&) = default;
    };
    // The smallest box holding every pixel of a colour.
    Box bounds_of(int colour) const {
        // Starts inside out, so a colour that is not on the screen gives {640, 480, -1, -1}, which
        // equals no real box.
        Box b{640, 480, -1, -1};
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                if (pixel(x, y) == colour)
                    b = {std::min(b.left, x), std::min(b.top, y), std::max(b.right, x),
                         std::max(b.bottom, y)};
        return b;
    }
    std::vector<int> vertical_lines() const {
        std::vector<int> xs;
        for (int x = 0; x < 640; ++x) {
            // A column counts only if all 401 pixels are 15. Horizontal lines put a 15 into every
            // column, but the pixels between them rule the others out.
            bool line = true;
            for (int y = 0; y <= 400 && line; ++y)
                line = pixel(x, y) == 15;
            if (line) xs.push_back(x);
        }
        return xs;
    }
};

TEST_F(PictureTest, CellsLinesAndFrameFollowTheGridSize) {
    struct Case {
        const char* name;
        int size, i, j;
        Box cell;
        int pitch;
        std::vector<int> first_lines; // the first vertical grid lines
        int last_line;
    };
    // For 32 the pitch 400 / 32 = 12.5 goes to 12, and the right edge, 12.5 - 1 = 11.5, also to
    // 12, so the cell covers its line. For 3, cell 1 ends at 133.33 + 132.33 = 265.67, which
    // becomes 266, again on a line. The last line is size times pitch: 32 * 12 = 384 would be the
    // 33rd line, and lines go on while they fit, to 396.
    const std::vector<Case> cases = {
        {"20 first cell", 20, 0, 0, {1, 1, 19, 19}, 20, {0, 20, 40}, 400},
        {"20 last cell", 20, 19, 19, {381, 381, 399, 399}, 20, {0, 20}, 400},
        {"100", 100, 7, 99, {29, 397, 31, 399}, 4, {0, 4, 8}, 400},
        {"2", 2, 1, 1, {201, 201, 399, 399}, 200, {0, 200, 400}, 400},
        {"32 rounds its pitch to even", 32, 0, 0, {1, 1, 12, 12}, 12, {0, 12, 24}, 396},
        {"3 covers its grid line", 3, 1, 0, {134, 1, 266, 132}, 133, {0, 133, 266}, 399},
        {"a column past the tables", 100, 100, 0, {401, 1, 403, 3}, 4, {0, 4, 8}, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform.screen.screen_clear();
        ASSERT_TRUE(state.edits.set_grid_size(c.size));
        EXPECT_EQ(cell_pitch(state.picture().grid_size()), c.pitch);
        draw_cell(state.screen, state.picture(), c.i, c.j, 9);
        EXPECT_EQ(bounds_of(9), c.cell);

        platform.screen.screen_clear();
        draw_grid_lines(state.screen, state.picture());
        const std::vector<int> lines = vertical_lines();
        ASSERT_GE(lines.size(), c.first_lines.size());
        EXPECT_EQ(std::vector<int>(lines.begin(), lines.begin() + c.first_lines.size()),
                  c.first_lines);
        EXPECT_EQ(lines.back(), c.last_line);

        platform.screen.screen_clear();
        draw_preview_frame(state.screen, state.picture(), 15);
        // The frame leaves size by size pixels free inside it: for 20 it runs from 409 to 430,
        // with 410 to 429 between.
        EXPECT_EQ(bounds_of(15), (Box{409, 21, 410 + c.size, 22 + c.size}));
    }
}

TEST_F(PictureTest, EveryCellAtEverySizeFollowsTheSinglePrecisionRule) {
    for (int n = 2; n <= 100; ++n) {
        ASSERT_TRUE(state.edits.set_grid_size(n));
        // Walks the diagonal from bottom left to top right, so each column and each row is tried
        // once without drawing all n * n cells.
        for (int i = 0; i < n; ++i) {
            // Each step rounded to single precision, then to the nearest integer, half to even.
            const float size = static_cast<float>(n), fi = static_cast<float>(i);
            const float j = static_cast<float>(n - 1 - i);
            const float side = 400.0f / size - 1.0f;
            const float left = 400.0f * (fi / size), top = 400.0f * (j / size);
            const Box want{static_cast<int>(std::nearbyint(left + 1.0f)),
                           static_cast<int>(std::nearbyint(top + 1.0f)),
                           static_cast<int>(std::nearbyint(left + side)),
                           static_cast<int>(std::nearbyint(top + side))};
            draw_cell(state.screen, state.picture(), i, n - 1 - i, 9);
            // Two opposite corners must be painted and the four pixels just outside them must not,
            // which is much quicker than scanning the screen with bounds_of for each cell.
            const bool inside =
                pixel(want.left, want.top) == 9 && pixel(want.right, want.bottom) == 9 &&
                pixel(want.left - 1, want.top) != 9 && pixel(want.left, want.top - 1) != 9 &&
                pixel(want.right + 1, want.bottom) != 9 && pixel(want.right, want.bottom + 1) != 9;
            ASSERT_TRUE(inside) << "size " << n << ", cell " << i;
            // Wiped so that this cell's 9 cannot be mistaken for an overrun of a later one.
            platform.screen.fill_box(at(want.left, want.top), at(want.right, want.bottom), 0);
        }
    }
}

TEST_F(PictureTest, GridSizeTakesOnlyTwoToAHundred) {
    // 65556 is 65536 + 20 and would pass as 20 if cut to 16 bits before the check. 9 is accepted
    // although it does not divide 400: that rule belongs to the menu's question, not to
    // set_grid_size.
    const std::vector<std::pair<int, bool>> cases = {{2, true},    {100, true},    {9, true},
                                                     {1, false},   {101, false},   {0, false},
                                                     {-20, false}, {32767, false}, {65556, false}};
    for (const auto& [size, accepted] : cases) {
        SCOPED_TRACE(size);
        PictureSession s;
        // 40 is none of the sizes tried, so a refusal must visibly leave it in place.
        ASSERT_TRUE(s.state.edits.set_grid_size(40));
        EXPECT_EQ(s.state.edits.set_grid_size(size), accepted);
        EXPECT_EQ(s.state.picture().grid_size(), accepted ? size : 40);
    }
}

TEST_F(PictureTest, PreviewAndPictureShowEveryCell) {
    ASSERT_TRUE(state.edits.set_grid_size(4));
    set_picture({"0123", "4567", "89ab", "cdef"});
    draw_picture(state.screen, state.picture());
    draw_preview(state.screen, state.picture());
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            EXPECT_EQ(preview(i, j), state.picture().cell(i, j));
            EXPECT_EQ(pixel(100 * i + 50, 100 * j + 50), state.picture().cell(i, j));
        }
}

TEST_F(PictureTest, PreviewShowsStrayValuesInTheForegroundAndEndsAtItsLastPixel) {
    ASSERT_TRUE(state.edits.set_grid_size(3));
    set_picture({"012", "345", "678"});
    // 16 and -1 lie just outside the colours 0 to 15, one on each side.
    state.edits.set_cell(1, 1, 16);
    state.edits.set_cell(2, 0, -1);
    state.edits.set_cell(3, 0, 4); // outside the picture
    draw_preview(state.screen, state.picture());
    EXPECT_EQ(preview(1, 1), 15);
    EXPECT_EQ(preview(2, 0), 15);
    EXPECT_EQ(preview(2, 2), 8);
    EXPECT_EQ(preview(3, 0), 0);
    EXPECT_EQ(platform.screen.pen_position(), preview_pixel(2, 2));
}

TEST_F(PictureTest, ColourBarCellsShareAColumnWithTheLaterOneOnTop) {
    draw_colour_bar(state.screen);
    // Starts at 1 because colour 0 cannot be told from the blank screen. Cell 1 shows columns 416
    // to 430 and cell 2 starts at 431; the last one ends at the screen's edge, 639.
    for (int k = 1; k < 16; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(bounds_of(k), (Box{401 + 15 * k, 0, k == 15 ? 639 : 415 + 15 * k, 15}));
    }
}

TEST_F(PictureTest, ClearingAPromptRowBlanksColumnsOneToFifty) {
    // Filled with 3 first, so that the cleared pixels are the only 0 on the screen. Row 26 starts
    // at y 25 * 16 = 400, and 50 columns of 8 pixels end at x 399.
    platform.screen.fill_box(at(0, 0), at(639, 479), 3);
    clear_prompt_row(state.console, 26);
    EXPECT_EQ(bounds_of(0), (Box{0, 400, 399, 415}));
    EXPECT_EQ(platform.screen.cursor_row, 26);
    EXPECT_EQ(platform.screen.cursor_column, 1);
}

} // namespace
} // namespace cellpaint::testing
