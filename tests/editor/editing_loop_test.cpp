/*
 * Runs the editing loop on scripted pointer readings and keys, and checks cells, undo values,
 * current colour and screen once the script has run out or the program has ended. A reading
 * carries button bits and a position; the loop turns it into paint, erase, fill, undo, a colour
 * pick or the circle tool, depending on the area and on what the buttons did before. Many scripts
 * therefore open with a press on the colour bar and a release: the press sets a known colour, and
 * the release lets the next reading count as a fresh press. Table tests use a new Session per
 * case, so no stroke reaches the next one.
 */
#include "editor/editing_loop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "editor/editor_fixture.h"

namespace cellpaint::testing {
namespace {

class EditingLoopTest : public EditorFixture {};

// What a press is expected to do. Select, circle and nothing leave all cells at 3; select is told
// by the current colour and circle by the time that passed.
enum class Effect { nothing, paint, erase, undo, fill, select, circle };

// One press and its expected result. The default colour is the one the script picks beforehand, so
// only the cases that hit the colour bar need to name another.
struct HitCase {
    const char* name;
    int buttons, x, y;
    Effect effect;
    int colour = 2; // the current colour expected afterwards
};

// Every cell starts at 3 with an undo value of 0 and the current colour is 2, so each action
// leaves its own mark: paint 2 and erase 0 on one cell, undo 0 and fill 2 everywhere.
TEST_F(EditingLoopTest, PressesActOnlyStrictlyInsideTheirAreas) {
    // Most areas are probed on both sides of an edge. On the colour bar the entry is (x - 401) /
    // 15: 415 gives 0, 416 gives 1, 500 gives 6. The negative positions matter because integer
    // division rounds towards zero: -1 / 20 and -5 / 20 are both 0, so a press left of or above
    // the grid would pass for row or column 0 unless the range is checked before dividing.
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
                s.state.edits.set_cell(i, j, 3);
        // (440, 5) picks colour (440 - 401) / 15 = 2. Without the release the tested press would
        // be a slide from the colour bar, which starts neither undo nor the circle tool.
        s.host.reading(1, 440, 5).reading(0, 0, 0).reading(c.buttons, c.x, c.y);
        s.run_loop();

        // Undo brings every cell to its stored 0, and the fill spreads over the whole uniform
        // picture. Paint and erase change just the pressed cell, which the loop below works out.
        int expected_all = 3;
        if (c.effect == Effect::undo) expected_all = 0;
        if (c.effect == Effect::fill) expected_all = 2;
        for (int i = 0; i < 20; ++i)
            for (int j = 0; j < 20; ++j) {
                int expected = expected_all;
                if (i == c.x / 20 && j == c.y / 20 && c.effect == Effect::paint) expected = 2;
                if (i == c.x / 20 && j == c.y / 20 && c.effect == Effect::erase) expected = 0;
                ASSERT_EQ(s.state.picture().cell(i, j), expected) << "cell " << i << "," << j;
            }
        EXPECT_EQ(s.state.current_colour, c.colour);
        // Of these actions only the circle tool pauses for 0.3 seconds before it waits for its
        // centre, so the clock tells whether it was started.
        EXPECT_EQ(s.host.now() >= 0.3, c.effect == Effect::circle) << "circle tool pause";
    }
}

// Cell (1,1) holds 5 with an undo value of 7 and the current colour is 2; the press is let go,
// then undo runs. A pass takes about a millisecond, so a hold of any length is many passes.
TEST_F(EditingLoopTest, UndoKeepsTheValueFromBeforeTheLastRealChange) {
    struct Case {
        const char* name;
        int buttons;
        int passes;
        int before;
        int after_undo;
    };
    // An undo value may be stored only when the cell really changes. If a held button stored it on
    // each pass, the second pass would store the new colour 2 over the 5 and undo would have
    // nothing to bring back. The last two cases change nothing, so the older 7 must survive.
    const std::vector<Case> cases = {{"paint one pass", 1, 1, 5, 5},
                                     {"paint held for two passes", 1, 2, 5, 5},
                                     {"paint held for 100 passes", 1, 100, 5, 5},
                                     {"erase one pass", 2, 1, 5, 5},
                                     {"erase held for 100 passes", 2, 100, 5, 5},
                                     {"painting the colour the cell has", 1, 3, 2, 7},
                                     {"erasing an empty cell", 2, 3, 0, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        s.state.edits.set_cell(1, 1, static_cast<std::int16_t>(c.before));
        s.state.undo_cells[1][1] = 7;
        // (25, 25) is cell (1, 1), and `passes` repeats the reading that many times without
        // letting go.
        s.host.reading(1, 440, 5).reading(0, 0, 0).reading(c.buttons, 25, 25, c.passes);
        s.host.reading(0, 0, 0).reading(1, 10, 420);
        s.run_loop();
        EXPECT_EQ(s.state.picture().cell(1, 1), c.after_undo);
    }
}

TEST_F(EditingLoopTest, PaintAndEraseDrawTheCellInteriorOnly) {
    draw_grid_lines(state.screen, state.picture());
    // Cell (1, 1) lies between the grid lines at 20 and 40, so its interior runs from 21 to 39.
    // Both presses sit right at an inner edge, and the snapshot keeps the painted state before the
    // erase.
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

TEST_F(EditingLoopTest, UndoRestoresEveryCellAndASecondUndoChangesNothing) {
    // Cell (0,0): 0 -> 2 -> 6; cell (1,0): 0 -> 2.
    host.reading(1, 440, 5).reading(1, 10, 10).reading(1, 30, 10).reading(0, 0, 0);
    // Colour 6 goes over cell (0, 0) only. Undo then restores each cell's own stored value, so (0,
    // 0) returns to 2 while (1, 0), untouched since the first stroke, returns to 0. The second
    // undo would show a 6 again if undo swapped the two values instead of copying them.
    host.reading(1, 500, 5).reading(0, 0, 0).reading(1, 10, 10);
    host.reading(1, 10, 450).reading(0, 0, 0).reading(1, 10, 450);
    run_loop();
    EXPECT_EQ(state.picture().cell(0, 0), 2);
    EXPECT_EQ(state.picture().cell(1, 0), 0);
    EXPECT_EQ(preview(0, 0), 2);
    EXPECT_EQ(pixel(10, 10), 2) << "grid area redrawn";
    EXPECT_EQ(pixel(20, 5), 15) << "grid lines redrawn";
}

TEST_F(EditingLoopTest, UndoRightAfterStartClearsThePicture) {
    set_picture({"12", "34"});
    // The undo values are still 0 when nothing has been painted, so undo empties the picture.
    host.reading(1, 100, 430);
    run_loop();
    EXPECT_EQ(state.picture().cell(0, 0), 0);
    EXPECT_EQ(state.picture().cell(1, 1), 0);
}

TEST_F(EditingLoopTest, PreviewFollowsTheCellsAfterLeftAndRightPasses) {
    set_picture({"0123"});
    // A right press on the tool panel changes no cell, yet the pass must bring the preview in line
    // with all four cells.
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
    // In these cases the outline is the colour plus 8, modulo 16: 6 gives 14, 0 gives 8, and 12 +
    // 8 = 20 gives 4.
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
    // "H" and "S" are the hiding and showing around a drawing. Both buttons hide the pointer even
    // on the tool panel, where no cell is drawn; a single button does so only when it paints or
    // erases.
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
        s.state.edits.set_cell(0, 0, 4);
        // Ctrl+End is taken before the buttons of the same pass.
        s.host.reading(1, 10, 450);
        if (c.close)
            s.host.close().type("n\r"); // the save question of a close
        else
            s.host.extended(117);
        s.host.reading(0, 0, 0);
        EXPECT_EQ(s.run_loop(), 0);
        EXPECT_FALSE(s.host.script_exhausted());
        // The press at (10, 450) would have undone the 4 to 0, so a 4 here shows that the end of
        // the program came before the buttons.
        EXPECT_EQ(s.state.picture().cell(0, 0), 4);
    }
}

TEST_F(EditingLoopTest, OtherKeysAreDropped) {
    // The string is split because a hexadecimal escape takes in every hex digit after it: "\x1ba"
    // would swallow the letter a instead of giving Esc and then an a.
    host.reading(0, 0, 0)
        .type("\x1b"
              "a")
        .extended(72)
        .reading(0, 0, 0, 3);
    EXPECT_EQ(run_loop(), 0);
    // The loop also returns 0 when the script runs out, so the status alone cannot tell that no
    // key ended the program.
    EXPECT_TRUE(host.script_exhausted()) << "no key but Ctrl+End ends the program";
    EXPECT_FALSE(host.key_waiting()) << "one key taken and dropped per pass";
}

TEST_F(EditingLoopTest, PressesBeyondAPictureThatDoesNotFillTheGridAreIgnored) {
    // Size 9 has a pitch of 44: x 396..398 would be column 9, outside the picture.
    ASSERT_TRUE(state.edits.set_grid_size(9));
    // At this size 397 / 44 = 9, one past the last column or row, 8. Paint, erase and fill are
    // each tried there. The release afterwards is needed because single buttons do nothing after a
    // chord until all are up; (390, 10) then paints 390 / 44 = 8, the last column that exists.
    host.reading(1, 440, 5).reading(1, 397, 10).reading(2, 10, 397).reading(3, 397, 397);
    host.reading(0, 0, 0).reading(1, 390, 10);
    run_loop();
    for (int i = 0; i < max_grid_size; ++i)
        for (int j = 0; j < max_grid_size; ++j) {
            const int expected = (i == 8 && j == 0) ? 2 : 0;
            ASSERT_EQ(state.picture().cell(i, j), expected) << i << "," << j;
            ASSERT_EQ(state.undo_cells[i][j], 0) << i << "," << j;
        }
    EXPECT_EQ(pixel(440, 40), 0) << "cell 9 would reach into the preview area";
}

// One step of a pointer path: the button bits, 1 for left and 2 for right, so 3 for both, and the
// position in screen pixels.
struct Reading {
    int buttons, x, y;
};

// Drags along the top row at 20 x 20, in steps fast pointers make: 40 pixels every 8 ms is a
// swipe with a 125 Hz mouse.
TEST_F(EditingLoopTest, FastDragsPaintEveryCellOnTheWay) {
    struct Case {
        const char* name;
        int buttons;
        int step;
        double delay;
    };
    const std::vector<Case> cases = {{"paint, 20-pixel steps, no delay", 1, 20, 0},
                                     {"paint, 40-pixel steps at 8 ms", 1, 40, 0.008},
                                     {"paint, 100-pixel steps", 1, 100, 0},
                                     {"paint, one jump across the grid", 1, 380, 0},
                                     {"erase, 40-pixel steps", 2, 40, 0.008},
                                     {"erase, one jump across the grid", 2, 380, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        // Every cell holds 3 and undo would keep it: whatever the stroke does, undo is exact.
        for (int i = 0; i < 20; ++i)
            for (int j = 0; j < 20; ++j)
                s.state.edits.set_cell(i, j, s.state.undo_cells[i][j] = 3);
        s.host.reading(1, 440, 5).reading(0, 0, 0);
        // From the first cell to the last; the last step may be shorter.
        for (int x = 10; x < 390 + c.step; x += c.step)
            s.host.reading(c.buttons, std::min(x, 390), 10).idle(c.delay);
        // The snapshot catches the stroke while the button is down, before undo. The release makes
        // the following reading a new press, which undo requires.
        s.host.snapshot().reading(0, 0, 0).reading(1, 10, 420);
        s.run_loop();

        const int colour = c.buttons == 1 ? 2 : 0;
        const Frame& stroked = s.host.snapshots().at(0);
        for (int i = 0; i < 20; ++i) {
            // The preview's row 22 is picture row 0 and row 23 is row 1, so a stroke that strayed
            // downwards would show there.
            EXPECT_EQ(stroked.pixel(410 + i, 22), colour) << "preview of cell " << i;
            EXPECT_EQ(stroked.pixel(20 * i + 10, 10), colour) << "grid cell " << i;
            EXPECT_EQ(stroked.pixel(410 + i, 23), 3) << "row below untouched";
        }
        for (int i = 0; i < 20; ++i)
            for (int j = 0; j < 20; ++j)
                ASSERT_EQ(s.state.picture().cell(i, j), 3) << "undone, cell " << i << "," << j;
    }
}

TEST_F(EditingLoopTest, StrokesFollowTheScreensLineRuleOnCells) {
    struct Case {
        const char* name;
        std::vector<Reading> path;
        std::set<std::pair<int, int>> painted;
    };
    // Cells (0,0) to (2,5) by the line rule: columns (8k + 15) div 20 for rows k = 0..5.
    const std::set<std::pair<int, int>> steep = {{0, 0}, {1, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}};
    // The stroke that leaves the grid keeps its path: (10, 420) counts as cell (0, 21), and the
    // line from there to (4, 19) is on row 19 only in columns 3 and 4. That is why (1, 19) and (2,
    // 19) stay empty. A release or a change of button breaks the path instead, so no cells are
    // filled in between.
    const std::vector<Case> cases = {
        {"steep, down and right", {{1, 10, 10}, {1, 50, 110}}, steep},
        {"steep, up and left", {{1, 50, 110}, {1, 10, 10}}, steep},
        {"diagonal", {{1, 10, 10}, {1, 70, 70}}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {"on from where it turned",
         {{1, 10, 10}, {1, 50, 10}, {1, 50, 50}},
         {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}}},
        {"letting go ends the stroke", {{1, 10, 10}, {0, 0, 0}, {1, 90, 10}}, {{0, 0}, {4, 0}}},
        {"a stroke that leaves the grid and comes back meets its edge",
         {{1, 10, 390}, {1, 10, 420}, {1, 90, 390}},
         {{0, 19}, {3, 19}, {4, 19}}},
        {"the other button starts its own stroke", {{2, 10, 10}, {1, 90, 10}}, {{4, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        s.host.reading(1, 440, 5).reading(0, 0, 0);
        for (const Reading& r : c.path)
            s.host.reading(r.buttons, r.x, r.y);
        s.run_loop();
        std::set<std::pair<int, int>> painted;
        for (int i = 0; i < 20; ++i)
            for (int j = 0; j < 20; ++j)
                if (s.state.picture().cell(i, j) == 2) painted.insert({i, j});
        EXPECT_EQ(painted, c.painted);
    }
}

// Cell (0,0) holds 3 with an undo value of 0, so an undo shows; the circle tool shows by its
// tone. A press that began elsewhere and slides in starts neither.
TEST_F(EditingLoopTest, UndoAndTheCircleToolAnswerPressesNotSlides) {
    struct Case {
        const char* name;
        std::vector<Reading> path;
        bool undoes;
        bool circle;
    };
    // In the last case (10, 450) lies in the undo strip, but the circle tool is waiting and takes
    // it as its centre, cell (0, 22). Undo must not run, and radius 0 there reaches no cell, so
    // the 3 stays.
    const std::vector<Case> cases = {
        {"a stroke slides below the grid",
         {{1, 10, 390}, {1, 10, 420}, {1, 10, 470}},
         false,
         false},
        {"a stroke slides into the tool panel", {{1, 300, 390}, {1, 500, 400}}, false, false},
        {"a colour pick slides into the undo strip", {{1, 500, 5}, {1, 380, 450}}, false, false},
        {"a colour pick slides into the tool area", {{1, 630, 5}, {1, 630, 470}}, false, false},
        {"a press below the grid undoes, held or moved", {{1, 10, 450}, {1, 20, 460}}, true, false},
        {"slid in, let go and pressed again",
         {{1, 10, 390}, {1, 10, 420}, {0, 0, 0}, {1, 10, 420}},
         true,
         false},
        {"a press in the tool panel starts the circle tool",
         {{1, 500, 400}, {0, 0, 0}, {1, 10, 450}},
         false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        s.state.edits.set_cell(0, 0, 3);
        for (const Reading& r : c.path)
            s.host.reading(r.buttons, r.x, r.y);
        // An empty radius answer counts as 0. In the other cases the loop drops the key.
        s.host.type("\r"); // the radius, if the tool asks
        s.run_loop();
        EXPECT_EQ(s.state.picture().cell(0, 0), c.undoes ? 0 : 3);
        EXPECT_EQ(s.host.tones().size(), c.circle ? 1u : 0u);
    }
}

// A 4 x 4 picture (pitch 100), empty but for cell (1,1) with its undo value 9, and colour 4
// current. A lone press lands on cell (1,1), or on cell (2,1) where "next cell" is named; then
// the chord comes on cell (1,1).
TEST_F(EditingLoopTest, ChordsFillFromTheCellsOwnColourWhicheverButtonLandsFirst) {
    // When the second button follows soon enough, the first button's paint or erase is taken back
    // before the fill, so the fill starts from what the cell held. Here a fill takes the 3 and the
    // zeros around it alike, but changes nothing when it starts on a cell of the current colour;
    // paint left standing would therefore block it.
    struct Case {
        const char* name;
        int cell;    // what cell (1,1) holds
        int first;   // the lone button, 0 for a chord in one reading
        int first_x; // where the lone press lands
        double held; // how long the lone button is held before its last reading
        double gap;  // from that reading to the reading with both buttons
        const char* after;
        const char* after_undo;
    };
    const char* filled = "4444\n4444\n4444\n4444\n";
    const char* before = "0000\n0300\n0000\n0000\n";
    // The time counts from the first reading of the lone press, not from the last: 60 + 30 ms
    // still makes a chord, while 80 + 50 ms does not, although its gap is shorter than the 100 ms
    // that pass. Taking a press back also restores the undo value, as the 9 in the last case
    // shows. A press on another cell is not taken back, so its 4 is still there after undo.
    const std::vector<Case> cases = {
        {"left, then right 30 ms later", 3, 1, 150, 0, 0.03, filled, before},
        {"right, then left 30 ms later", 3, 2, 150, 0, 0.03, filled, before},
        {"both in one reading", 3, 0, 150, 0, 0, filled, before},
        {"left, then right 100 ms later", 3, 1, 150, 0, 0.1, filled, before},
        {"left held 60 ms, right 30 ms after", 3, 1, 150, 0.06, 0.03, filled, before},
        {"left, then right 150 ms later: the paint stands", 3, 1, 150, 0, 0.15,
         "0000\n0400\n0000\n0000\n", before},
        {"left held 80 ms, right 50 ms after", 3, 1, 150, 0.08, 0.05, "0000\n0400\n0000\n0000\n",
         before},
        {"right, then left 150 ms later: the erase stands", 3, 2, 150, 0, 0.15, filled,
         "0000\n0000\n0000\n0000\n"},
        {"left on the next cell, both on this one", 3, 1, 250, 0, 0.03, filled,
         "0000\n0340\n0000\n0000\n"},
        {"right, then left 30 ms later, on a cell of the current colour", 4, 2, 150, 0, 0.03,
         "0000\n0400\n0000\n0000\n", "0000\n0900\n0000\n0000\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case runs twice in separate sessions, because picture_rows is read only after the
        // loop has ended and the picture before undo would be lost.
        for (const bool then_undo : {false, true}) {
            Session s;
            ASSERT_TRUE(s.state.edits.set_grid_size(4));
            s.state.edits.set_cell(1, 1, static_cast<std::int16_t>(c.cell));
            s.state.undo_cells[1][1] = 9;
            // The x works out to 466, the middle of entry 4 on the colour bar.
            s.host.reading(1, 401 + 4 * 15 + 5, 5).reading(0, 0, 0);
            if (c.first != 0) {
                s.host.reading(c.first, c.first_x, 150);
                if (c.held > 0) s.host.idle(c.held).reading(c.first, c.first_x, 150);
            }
            s.host.idle(c.gap).reading(3, 150, 150);
            // Undo needs both buttons up first, as a single button left over from a chord does
            // nothing.
            if (then_undo) s.host.reading(0, 0, 0).reading(1, 10, 420);
            s.run_loop();
            EXPECT_EQ(s.picture_rows(), then_undo ? c.after_undo : c.after) << "undo " << then_undo;
        }
    }
}

TEST_F(EditingLoopTest, AChordFillsWithColourZero) {
    for (const int first : {1, 2}) {
        SCOPED_TRACE(first);
        Session s;
        ASSERT_TRUE(s.state.edits.set_grid_size(4));
        s.set_picture({"1111", "1311", "1111", "1111"});
        s.host.reading(1, 402, 5).reading(0, 0, 0);
        // Either first button turns the 3 into 0, which is also the current colour. Unless that is
        // taken back, the fill would start on its own colour and leave the ones standing.
        s.host.reading(first, 150, 150).idle(0.03).reading(3, 150, 150);
        s.run_loop();
        EXPECT_EQ(s.picture_rows(), "0000\n0000\n0000\n0000\n");
    }
}

// Colour 4 is current on the 4 x 4 picture with 3 in cell (1,1); each row ends with the buttons
// as the path leaves them.
TEST_F(EditingLoopTest, AfterAChordSingleButtonsWaitUntilEveryButtonIsUp) {
    // One reading of a path, with the time that passes before it and the keys typed after it.
    struct Step {
        int buttons, x, y;
        double idle = 0;
        const char* typed = nullptr; // answers to questions the reading starts
    };
    struct Case {
        const char* name;
        std::vector<Step> path;
        const char* picture;
        int colour;
        float palette_6;
    };
    const char* filled = "4444\n4444\n4444\n4444\n";
    const float entry_6 = default_palette[6];
    // Each path goes on to something a lone button would normally do: erase cell (2, 1), pick
    // colour 6 or pick colour 13 at x = 600. None of it may happen until a reading without
    // buttons. The last case answers blue 1, green 2 and red 3, and the entry packs them as blue *
    // 65536 + green * 256 + red.
    const std::vector<Case> cases = {
        {"left let go first, right stays and moves",
         {{3, 150, 150}, {2, 150, 150}, {2, 250, 150}},
         filled,
         4,
         entry_6},
        {"right let go first, left slides onto the colour bar",
         {{3, 150, 150}, {1, 150, 150}, {1, 500, 5}},
         filled,
         4,
         entry_6},
        {"once every button is up a press acts again",
         {{3, 150, 150}, {1, 150, 150}, {0, 0, 0}, {2, 150, 150}},
         "4444\n4044\n4444\n4444\n",
         4,
         entry_6},
        {"colour bar: left, right 30 ms later edits the entry, left alone then picks nothing",
         {{1, 500, 5}, {3, 500, 5, 0.03, "1\r2\r3\r"}, {1, 500, 5}, {1, 600, 5}},
         "0000\n0300\n0000\n0000\n",
         6,
         65536 + 512 + 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        ASSERT_TRUE(s.state.edits.set_grid_size(4));
        s.set_picture({"0000", "0300"});
        // The entry is set to a known value first, so that any edit of it by the cases that expect
        // none would show.
        s.state.edits.set_palette_entry(6, entry_6);
        s.host.reading(1, 401 + 4 * 15 + 5, 5).reading(0, 0, 0);
        for (const Step& step : c.path) {
            s.host.idle(step.idle).reading(step.buttons, step.x, step.y);
            // Behind an idle step the loop's own key poll finds nothing to drop.
            if (step.typed) s.host.idle(0).type(step.typed);
        }
        s.run_loop();
        EXPECT_EQ(s.picture_rows(), c.picture);
        EXPECT_EQ(s.state.current_colour, c.colour);
        EXPECT_EQ(s.state.picture().palette()[6], c.palette_6);
    }
}

} // namespace
} // namespace cellpaint::testing
