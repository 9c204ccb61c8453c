#include "editor/editing_loop.h"

#include <gtest/gtest.h>

#include "editor/editor_fixture.h"

namespace cellpaint::testing {
namespace {

class EditingLoopTest : public EditorFixture {};

enum class Effect { nothing, paint, erase, undo, fill, select, circle };

struct HitCase {
    const char* name;
    int buttons, x, y;
    Effect effect;
    int colour = 2; // the current colour expected afterwards
};

// Every cell starts at 3 with an undo value of 0 and the current colour is 2, so each action
// leaves its own mark: paint 2 and erase 0 on one cell, undo 0 and fill 2 everywhere.
TEST_F(EditingLoopTest, PressesActOnlyStrictlyInsideTheirAreas) {
    const std::vector<HitCase> cases = {
        {"grid x=398 paints", 1, 398, 10, Effect::paint},
        {"grid last column x=399", 1, 399, 10, Effect::nothing},
        {"grid y=398 paints", 1, 10, 398, Effect::paint},
        {"grid last row y=399", 1, 10, 399, Effect::nothing},
        {"bottom grid line y=400", 1, 10, 400, Effect::nothing},
        {"undo strip from y=401", 1, 10, 401, Effect::undo},
        {"undo strip on the prompt rows", 1, 398, 479, Effect::undo},
        {"undo strip ends before x=399", 1, 399, 401, Effect::nothing},
        {"colour bar x=401", 1, 401, 5, Effect::nothing},
        {"colour bar x=402 is colour 0", 1, 402, 5, Effect::select, 0},
        {"colour bar x=415 is colour 0", 1, 415, 14, Effect::select, 0},
        {"colour bar x=416 is colour 1", 1, 416, 0, Effect::select, 1},
        {"colour bar x=430 is colour 1", 1, 430, 5, Effect::select, 1},
        {"colour bar x=626 is colour 15", 1, 626, 5, Effect::select, 15},
        {"colour bar x=639 is colour 15", 1, 639, 5, Effect::select, 15},
        {"colour bar bottom row y=15", 1, 500, 15, Effect::nothing},
        {"tool area corner (421,351)", 1, 421, 351, Effect::circle},
        {"tool area beyond the panel", 1, 630, 470, Effect::circle},
        {"tool area x=420", 1, 420, 351, Effect::nothing},
        {"tool area y=350", 1, 421, 350, Effect::nothing},
        {"right button erases", 2, 398, 398, Effect::erase},
        {"right button x=399", 2, 399, 10, Effect::nothing},
        {"right button below the grid", 2, 10, 401, Effect::nothing},
        {"right button on the colour bar", 2, 440, 5, Effect::nothing},
        {"right button on the tool panel", 2, 630, 470, Effect::nothing},
        {"both buttons fill", 3, 10, 10, Effect::fill},
        {"both buttons x=399", 3, 399, 10, Effect::nothing},
        {"both buttons below the grid", 3, 10, 401, Effect::nothing},
        {"both buttons on the colour bar", 3, 500, 5, Effect::select, 6},
        {"left of the grid x=-1", 1, -1, 10, Effect::nothing},
        {"above the grid y=-1", 1, 10, -1, Effect::nothing},
        {"left of the undo strip x=-1", 1, -1, 450, Effect::nothing},
        {"above the colour bar y=-1", 1, 500, -1, Effect::nothing},
        {"right button left of the grid", 2, -5, 10, Effect::nothing},
        {"both buttons above the grid", 3, 10, -5, Effect::nothing},
        {"both buttons above the colour bar", 3, 500, -1, Effect::nothing},
        {"third button alone", 4, 10, 10, Effect::nothing},
        {"left with a third button", 5, 10, 10, Effect::nothing},
    };
    for (const HitCase& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        for (int i = 0; i < 20; ++i)
            for (int j = 0; j < 20; ++j)
                s.state.cells[i][j] = 3;
        s.host.reading(1, 440, 5).reading(0, 0, 0).reading(c.buttons, c.x, c.y);
        s.run_loop();

        int expected_all = 3;
        if (c.effect == Effect::undo) expected_all = 0;
        if (c.effect == Effect::fill) expected_all = 2;
        for (int i = 0; i < 20; ++i)
            for (int j = 0; j < 20; ++j) {
                int expected = expected_all;
                if (i == c.x / 20 && j == c.y / 20 && c.effect == Effect::paint) expected = 2;
                if (i == c.x / 20 && j == c.y / 20 && c.effect == Effect::erase) expected = 0;
                ASSERT_EQ(s.state.cells[i][j], expected) << "cell " << i << "," << j;
            }
        EXPECT_EQ(s.state.current_colour, c.colour);
        EXPECT_EQ(s.host.now() >= 0.3, c.effect == Effect::circle) << "circle tool pause";
    }
}

TEST_F(EditingLoopTest, PaintAndEraseKeepTheOldValueForUndo) {
    struct Case {
        const char* name;
        int buttons;
        int passes;
        int after_undo;
    };
    // From the second pass on the cell already has its new value, which becomes its undo value.
    const std::vector<Case> cases = {{"paint one pass", 1, 1, 5},
                                     {"paint held for two passes", 1, 2, 2},
                                     {"erase one pass", 2, 1, 5},
                                     {"erase held for two passes", 2, 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        s.state.cells[1][1] = 5;
        s.host.reading(1, 440, 5).reading(c.buttons, 25, 25, c.passes).reading(1, 10, 420);
        s.run_loop();
        EXPECT_EQ(s.state.cells[1][1], c.after_undo);
    }
}

TEST_F(EditingLoopTest, PaintAndEraseDrawTheCellInteriorOnly) {
    draw_grid_lines(state);
    host.reading(1, 440, 5).reading(1, 25, 39).snapshot().reading(2, 39, 25);
    run_loop();
    const Frame& painted = host.snapshots().at(0);
    for (int v = 21; v <= 39; ++v) {
        EXPECT_EQ(painted.pixel(v, 21), 2);
        EXPECT_EQ(painted.pixel(39, v), 2);
        EXPECT_EQ(pixel(v, 30), 0) << "erased";
    }
    for (int v = 20; v <= 40; ++v) {
        EXPECT_EQ(painted.pixel(v, 20), 15);
        EXPECT_EQ(painted.pixel(40, v), 15);
        EXPECT_EQ(pixel(20, v), 15);
    }
}

TEST_F(EditingLoopTest, DragPaintsOnlyTheCellsUnderTheReadings) {
    host.reading(1, 440, 5).reading(1, 10, 10).reading(1, 70, 10).reading(2, 70, 10);
    run_loop();
    EXPECT_EQ(state.cells[0][0], 2);
    EXPECT_EQ(state.cells[1][0], 0);
    EXPECT_EQ(state.cells[2][0], 0);
    EXPECT_EQ(state.cells[3][0], 0) << "erased by the right button";
    EXPECT_EQ(state.undo_cells[3][0], 2);
}

TEST_F(EditingLoopTest, UndoRestoresEveryCellAndASecondUndoChangesNothing) {
    // Cell (0,0): 0 -> 2 -> 6; cell (1,0): 0 -> 2.
    host.reading(1, 440, 5).reading(1, 10, 10).reading(1, 30, 10);
    host.reading(1, 500, 5).reading(1, 10, 10);
    host.reading(1, 10, 450).reading(0, 0, 0).reading(1, 10, 450);
    run_loop();
    EXPECT_EQ(state.cells[0][0], 2);
    EXPECT_EQ(state.cells[1][0], 0);
    EXPECT_EQ(preview(0, 0), 2);
    EXPECT_EQ(pixel(10, 10), 2) << "grid area redrawn";
    EXPECT_EQ(pixel(20, 5), 15) << "grid lines redrawn";
}

TEST_F(EditingLoopTest, UndoRightAfterStartClearsThePicture) {
    set_picture({"12", "34"});
    host.reading(1, 100, 430);
    run_loop();
    EXPECT_EQ(state.cells[0][0], 0);
    EXPECT_EQ(state.cells[1][1], 0);
}

TEST_F(EditingLoopTest, PreviewFollowsTheCellsAfterLeftAndRightPasses) {
    set_picture({"0123"});
    host.reading(2, 630, 470);
    run_loop();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(preview(i, 0), i);
}

TEST_F(EditingLoopTest, ColourSelectionDrawsTheSwatchWithItsOutline) {
    struct Case {
        int x;
        int colour, outline;
    };
    for (const Case c : {Case{500, 6, 14}, Case{583, 12, 4}, Case{402, 0, 8}}) {
        SCOPED_TRACE(c.x);
        Session s;
        s.host.reading(1, c.x, 5);
        s.run_loop();
        EXPECT_EQ(s.state.current_colour, c.colour);
        EXPECT_EQ(s.platform.screen.get_pixel(10, 410), c.colour);
        EXPECT_EQ(s.platform.screen.get_pixel(0, 401), c.outline);
        EXPECT_EQ(s.platform.screen.get_pixel(21, 421), c.outline);
        EXPECT_EQ(s.platform.screen.get_pixel(22, 410), 0);
    }
}

TEST_F(EditingLoopTest, PointerHiddenOnlyWhileCellsAreDrawnOrBothButtonsHeld) {
    struct Case {
        const char* name;
        int buttons, x, y;
        const char* log;
    };
    const std::vector<Case> cases = {
        {"paint", 1, 10, 10, "RHS"},
        {"erase", 2, 10, 10, "RHS"},
        {"undo", 1, 10, 450, "R"},
        {"colour", 1, 500, 5, "R"},
        {"both buttons anywhere", 3, 630, 470, "RHS"},
        {"no button", 0, 10, 10, "R"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        s.host.reading(c.buttons, c.x, c.y);
        s.run_loop();
        EXPECT_EQ(s.host.pointer_log(), c.log);
    }
}

TEST_F(EditingLoopTest, CtrlEndAndAWindowCloseEndTheProgram) {
    struct Case {
        const char* name;
        bool close;
    };
    for (const Case c : {Case{"Ctrl+End", false}, Case{"window close", true}}) {
        SCOPED_TRACE(c.name);
        Session s;
        s.state.cells[0][0] = 4;
        // Ctrl+End is taken before the buttons of the same pass.
        s.host.reading(1, 10, 450);
        if (c.close)
            s.host.close();
        else
            s.host.extended(117);
        s.host.reading(0, 0, 0);
        EXPECT_EQ(s.run_loop(), 0);
        EXPECT_FALSE(s.host.script_exhausted());
        EXPECT_EQ(s.state.cells[0][0], 4);
    }
}

TEST_F(EditingLoopTest, OtherKeysAreDropped) {
    host.reading(0, 0, 0)
        .type("\x1b"
              "a")
        .extended(72)
        .reading(0, 0, 0, 3);
    EXPECT_EQ(run_loop(), 0);
    EXPECT_TRUE(host.script_exhausted()) << "no key but Ctrl+End ends the program";
    EXPECT_FALSE(host.key_waiting()) << "one key taken and dropped per pass";
}

TEST_F(EditingLoopTest, PressesBeyondAPictureThatDoesNotFillTheGridAreIgnored) {
    // Size 9 has a pitch of 44: x 396..398 would be column 9, outside the picture.
    ASSERT_TRUE(state.set_grid_size(9));
    host.reading(1, 440, 5).reading(1, 397, 10).reading(2, 10, 397).reading(3, 397, 397);
    host.reading(1, 390, 10);
    run_loop();
    for (int i = 0; i < max_grid_size; ++i)
        for (int j = 0; j < max_grid_size; ++j) {
            const int expected = (i == 8 && j == 0) ? 2 : 0;
            ASSERT_EQ(state.cells[i][j], expected) << i << "," << j;
            ASSERT_EQ(state.undo_cells[i][j], 0) << i << "," << j;
        }
    EXPECT_EQ(pixel(440, 40), 0) << "cell 9 would reach into the preview area";
}

} // namespace
} // namespace cellpaint::testing
