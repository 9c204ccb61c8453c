/*
 * Runs flood_fill on small pictures and checks the cells, the preview, the screen pixels and the
 * undo_cells it leaves behind. The first three tests call it directly with pixel positions; the
 * last two send scripted button readings through the editing loop and undo the fill. A position
 * becomes a cell through the pitch, 400 divided by the grid size and rounded down, so cells at
 * size 5 are 80 pixels wide. The current colour must be set before the fill, as it is both the
 * paint and the boundary.
 */
#include "editor/flood_fill.h"

#include <gtest/gtest.h>

#include "editor/editing_loop.h"
#include "editor/editor_fixture.h"

namespace cellpaint::testing {
namespace {

class FloodFillTest : public EditorFixture {};

TEST_F(FloodFillTest, FillsEverythingUpToTheCurrentColour) {
    struct Case {
        const char* name;
        std::vector<const char*> before;
        // At size 5, (100, 100) is cell (1, 1) because 100 / 80 = 1, and (5, 5) is cell (0, 0).
        int x, y;
        std::string after;
        bool changes = true;
    };
    // Colour 4 is current: it alone bounds the region, whatever the other cells hold, and
    // diagonal gaps do not let the fill through.
    const std::vector<Case> cases = {
        {"two touching colours inside a ring",
         {"44444", "41204", "42104", "44444", "00300"},
         100,
         100,
         "44444\n44444\n44444\n44444\n00300\n"},
        {"outside the ring, around it",
         {"00000", "04440", "04140", "04440", "00200"},
         5,
         5,
         "44444\n44444\n44144\n44444\n44444\n"},
        {"a diagonal staircase holds",
         {"10400", "04000", "40000", "00000", "00000"},
         5,
         5,
         "44400\n44000\n40000\n00000\n00000\n"},
        {"no cell of the colour fills all",
         {"12312", "31231", "23123", "12312", "31231"},
         90,
         90,
         "44444\n44444\n44444\n44444\n44444\n"},
        {"start on the colour changes nothing",
         {"44000", "40000", "00000", "00000", "00000"},
         5,
         5,
         "44000\n40000\n00000\n00000\n00000\n",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(state.edits.set_grid_size(5));
        // The cases share the fixture's state, so the cells of the case before are cleared first.
        set_cells(state, {});
        set_picture(c.before);
        const CellTable before = state.picture().cells();
        state.undo_cells = {};
        // No case has a 9 in its picture, so a table that was left alone can be told from one that
        // was replaced.
        state.undo_cells[0][0] = 9;
        const CellTable undo_before = state.undo_cells;
        state.current_colour = 4;
        flood_fill(state, c.x, c.y);
        EXPECT_EQ(picture_rows(), c.after);
        // Only a fill that changes something replaces what undo brings back.
        EXPECT_EQ(state.undo_cells, c.changes ? before : undo_before);
        for (int i = 0; i < 5; ++i)
            for (int j = 0; j < 5; ++j)
                ASSERT_EQ(preview(i, j), state.picture().cell(i, j));
        // The frame reaches the grid size plus one beyond its first corner: 409 + 5 + 1 = 415 and
        // 21 + 5 + 1 = 27.
        EXPECT_EQ(pixel(409, 21), 15) << "frame back in white";
        EXPECT_EQ(pixel(415, 27), 15);
        EXPECT_EQ(pixel(81, 1), state.picture().cell(1, 0)) << "grid area redrawn";
    }
}

TEST_F(FloodFillTest, FillsAWholeHundredByHundredPicture) {
    ASSERT_TRUE(state.edits.set_grid_size(100));
    state.edits.set_cell(50, 50, 7);
    state.current_colour = 3;
    flood_fill(state, 0, 0);
    for (int i = 0; i < 100; ++i)
        for (int j = 0; j < 100; ++j)
            ASSERT_EQ(state.picture().cell(i, j), 3) << i << "," << j;
    EXPECT_EQ(pixel(510, 122), 15) << "frame corner";
    EXPECT_EQ(pixel(511, 60), 0) << "nothing beyond the frame";
    // The pitch is 4 here, so the middle of the last cell is at 4 * 99 + 2 = 398.
    EXPECT_EQ(pixel(4 * 99 + 2, 4 * 99 + 2), 3);
}

TEST_F(FloodFillTest, AStartOutsideThePictureChangesNothing) {
    struct Case {
        const char* name;
        int size, x, y;
    };
    // Size 9 has a pitch of 44: x 396..398 would be column 9.
    const std::vector<Case> cases = {{"left of the grid", 20, -1, 5},
                                     {"above the grid", 20, 5, -1},
                                     {"far up and left", 20, -300, -300},
                                     {"past the last column", 9, 397, 5}};
    // Integer division rounds toward zero: -1 / 20 is 0, so a bounds check on the cell number
    // alone would take that start for column 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh session per case, so that no frame from an earlier one can be on the screen.
        Session s;
        ASSERT_TRUE(s.state.edits.set_grid_size(c.size));
        s.set_picture({"0110", "0220"});
        const CellTable before = s.state.picture().cells();
        s.state.undo_cells[0][0] = 9;
        s.state.current_colour = 4;
        flood_fill(s.state, c.x, c.y);
        EXPECT_EQ(s.state.picture().cells(), before);
        EXPECT_EQ(s.state.undo_cells[0][0], 9);
        EXPECT_EQ(s.pixel(409, 21), 0) << "no frame drawn";
    }
}

TEST_F(FloodFillTest, UndoAfterAFillBringsBackThePicture) {
    set_picture({"0110", "0220"});
    // Colour 1 current; both buttons on cell (0,0); then undo below the grid.
    host.reading(1, 420, 5).reading(3, 5, 5).reading(0, 0, 0).reading(1, 10, 450);
    run_loop();
    EXPECT_EQ(picture_rows().substr(0, 10), "0110000000");
    // The fill reaches this cell, since only colour 1 stops it, so the 2 is back through undo.
    EXPECT_EQ(state.picture().cell(1, 1), 2);
}

// Each pass repeats the fill, and from the second on it changes nothing.
TEST_F(FloodFillTest, HoldingBothButtonsKeepsThePictureFromBeforeTheFillForUndo) {
    for (const int passes : {2, 100}) {
        SCOPED_TRACE(passes);
        Session s;
        s.set_picture({"0220"});
        s.host.reading(1, 420, 5).reading(0, 0, 0).reading(3, 5, 5, passes);
        s.host.reading(0, 0, 0).reading(1, 10, 450);
        s.run_loop();
        // The fill turns the whole grid to 1. Were the undo table copied again on the second pass,
        // undo would give 11111 here and 1 in the last corner.
        EXPECT_EQ(s.picture_rows().substr(0, 5), "02200");
        EXPECT_EQ(s.state.picture().cell(19, 19), 0);
    }
}

} // namespace
} // namespace cellpaint::testing
