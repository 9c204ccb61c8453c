/*
 * Feeds the circle tool scripted pointer readings and a typed radius, then reads back the
 * picture's cells, the undo store, the tones and the screen. A press gives the centre as a cell,
 * its position divided by the 20-pixel cell size, and the circle shows both in the preview, one
 * pixel per cell from (410, 22), and in the picture. A circle may run past the picture, so the
 * tests check the cells it took as well as the screen around them. Table tests take a fresh
 * Session for each case, because cells, tones and screen carry over between calls.
 */
#include "editor/circle_tool.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <utility>

#include "editor/editing_loop.h"
#include "editor/editor_fixture.h"
#include "files/picture_file.h"
#include "support/screen_text.h"

namespace cellpaint::testing {
namespace {

class CircleToolTest : public EditorFixture {
  protected:
    // The tests on this shared state set up cells in colours 9 and 2 only, so whatever cells_of(4)
    // finds was put there by the circle.
    void SetUp() override { state.current_colour = 4; }
    // Scans the whole max_grid_size square, not just the current 20 x 20, so a cell written beyond
    // the picture's edge is found too.
    std::set<std::pair<int, int>> cells_of(int colour) const {
        std::set<std::pair<int, int>> found;
        for (int i = 0; i < max_grid_size; ++i)
            for (int j = 0; j < max_grid_size; ++j)
                if (state.picture().cell(i, j) == colour) found.insert({i, j});
        return found;
    }
};

// Offsets of a radius-3 circle by the midpoint rule.
const std::set<std::pair<int, int>> radius_3 = {
    {0, 3}, {0, -3}, {3, 0},  {-3, 0},  {1, 3}, {-1, 3}, {1, -3}, {-1, -3},
    {3, 1}, {-3, 1}, {3, -1}, {-3, -1}, {2, 2}, {-2, 2}, {2, -2}, {-2, -2}};

TEST_F(CircleToolTest, DrawsAroundTheCentreCellTakesItIntoThePictureAndReports) {
    state.edits.set_cell(0, 0, 9);
    // (105, 145) is cell (105 / 20, 145 / 20) = (5, 7). The reading without a button comes first
    // because a button that is already down counts as the centre press at once.
    host.reading(0, 0, 0).reading(1, 105, 145).type("3\r");
    const int status = run([&] { circle_tool(state); });
    EXPECT_EQ(status, -1);
    EXPECT_GE(host.now(), 0.3) << "pause before the centre press";
    ASSERT_EQ(host.tones().size(), 1u);
    EXPECT_EQ(host.tones()[0].hertz, 500);
    EXPECT_NEAR(host.tones()[0].seconds, 10 / 18.2, 1e-6);

    std::set<std::pair<int, int>> expected;
    for (auto [dx, dy] : radius_3) {
        expected.insert({5 + dx, 7 + dy});
        EXPECT_EQ(pixel(415 + dx, 29 + dy), 4);
    }
    EXPECT_EQ(cells_of(4), expected);
    EXPECT_EQ(pixel(5 * 20 + 10, 4 * 20 + 10), 4) << "cell (5,4) drawn in the grid";
    EXPECT_EQ(state.undo_cells[0][0], 9) << "whole picture kept for undo";
    EXPECT_EQ(state.undo_cells[5][4], 0);

    const std::uint8_t* screen = platform.screen.pixels();
    EXPECT_EQ(text_at(screen, 28, 1, 9), "Radius ? ");
    EXPECT_EQ(text_at(screen, 29, 1, 3), " 5 ");
    EXPECT_EQ(text_at(screen, 29, 15, 3), " 7 ");
    EXPECT_EQ(text_at(screen, 29, 29, 3), " 3 ");
    EXPECT_EQ(text_at(screen, 29, 43, 3), " 4 ");
}

TEST_F(CircleToolTest, UndoBringsBackThePictureFromBeforeTheCircle) {
    state.edits.set_cell(5, 4, 2);
    // The first press starts the tool from the loop and the second gives the centre. The release
    // before (10, 450) is needed because undo answers a new press, not a held button. Cell (5, 4)
    // is offset (0, -3) of the circle, so its 2 is overwritten and has to come back.
    host.reading(1, 630, 470).reading(0, 0, 0).reading(1, 105, 145).type("3\r");
    host.reading(0, 0, 0).reading(1, 10, 450);
    run_loop();
    EXPECT_EQ(cells_of(4).size(), 0u);
    EXPECT_EQ(state.picture().cell(5, 4), 2);
}

TEST_F(CircleToolTest, CentreOutsideThePictureChangesNoCell) {
    state.undo_cells[1][1] = 7;
    // This centre is cell (30, 15); radius 2 covers columns 28 to 32, all beyond the last column,
    // 19.
    host.reading(1, 600, 300).type("2\r");
    run([&] { circle_tool(state); });
    EXPECT_TRUE(cells_of(4).empty());
    EXPECT_EQ(state.undo_cells[1][1], 7) << "undo store left alone";
}

// The fixed parts of the screen a circle can run over.
void draw_surroundings(Session& s) {
    draw_grid_lines(s.state.screen, s.state.picture());
    draw_colour_bar(s.state.screen);
    draw_preview_frame(s.state.screen, s.state.picture(), 15);
    s.platform.screen.fill_box(menu_bar.top_left(), menu_bar.bottom_right(), menu_bar_colour);
}

// Wherever the circle ran, the screen afterwards is the one the picture's cells give; only
// the question and the numbers (columns 1..50 of rows 28 and 29) are left out.
TEST_F(CircleToolTest, TheCircleStaysInsideThePicturesSquare) {
    struct Case {
        const char* name;
        int x, y;
        const char* radius;
        std::size_t cells_taken;
    };
    // The 15 cells of the third case: from cell (30, 15) the arc crosses columns 15 to 19 once in
    // each of the rows 5 to 19. Radius 50 from cell (5, 7) takes none, since even the far corner
    // (19, 19) is only about 18 cells away.
    const std::vector<Case> cases = {
        {"radius 50 from cell (5,7), over the grid and the colour bar", 105, 145, "50\r", 0},
        {"radius 3, all inside the square", 105, 145, "3\r", 16},
        {"centre beside the picture, radius 15 reaching into it", 600, 300, "15\r", 15},
        {"centre beside the picture, radius 2", 600, 300, "2\r", 0},
        {"radius 400 from the last cell, across everything", 390, 390, "400\r", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        s.state.current_colour = 4;
        s.state.edits.set_cell(7, 3, 9);
        draw_surroundings(s);
        draw_picture(s.state.screen, s.state.picture());
        s.host.reading(1, c.x, c.y).type(c.radius);
        circle_tool(s.state);

        // The reference screen is drawn from the resulting cells alone, with no circle ever run on
        // it. Any pixel the tool left on the grid lines, colour bar, frame or menu bar therefore
        // shows as a difference.
        Session expected;
        set_cells(expected.state, s.state.picture().cells());
        draw_surroundings(expected);
        draw_picture(expected.state.screen, expected.state.picture());
        draw_preview(expected.state.screen, expected.state.picture());
        std::size_t taken = 0;
        for (int i = 0; i < 20; ++i)
            for (int j = 0; j < 20; ++j)
                taken += s.state.picture().cell(i, j) == 4;
        EXPECT_EQ(taken, c.cells_taken);
        for (int y = 0; y < RasterScreen::height; ++y)
            for (int x = 0; x < RasterScreen::width; ++x) {
                // Text cells are 8 x 16 pixels: 50 columns end at x = 400, and rows 28 and 29
                // cover y = 27 * 16 = 432 up to 463.
                if (x < 400 && y >= 432 && y < 464) continue;
                ASSERT_EQ(s.pixel(x, y), expected.pixel(x, y)) << x << "," << y;
            }
    }
}

TEST_F(CircleToolTest, TheRowsShowOnlyTheLatestQuestionAndNumbers) {
    // Radius 400 around cell (5,7), then radius 5 around cell (0,0).
    host.reading(1, 105, 145).type("400\r").reading(0, 0, 0).reading(1, 5, 5).type("5\r");
    circle_tool(state);
    circle_tool(state);
    const std::uint8_t* screen = platform.screen.pixels();
    // The first answer left "400" here, so the two zeros behind the new 5 must be blanked as well.
    EXPECT_EQ(text_at(screen, 28, 1, 50), "Radius ? 5" + std::string(40, ' '));
    std::string numbers(50, ' ');
    numbers[1] = '0';
    numbers[15] = '0';
    numbers[29] = '5';
    numbers[43] = '4';
    EXPECT_EQ(text_at(screen, 29, 1, 50), numbers);
}

TEST_F(CircleToolTest, RadiusZeroAndANegativeRadiusAskedAgain) {
    // Radius 0 takes the centre cell alone. The question is put again on the same row after a
    // refusal, so row 28 ends with the accepted answer.
    struct Case {
        const char* name;
        const char* answers;
        const char* row_28;
        std::size_t tones;
    };
    // A refused radius beeps once, after the tone.
    const std::vector<Case> cases = {{"empty answer is radius 0", "\r", "Radius ?  ", 1},
                                     {"negative radius asked again", "-1\r0\r", "Radius ? 0", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        s.state.current_colour = 4;
        s.host.reading(1, 105, 145).idle(1).type(c.answers);
        circle_tool(s.state);
        EXPECT_EQ(s.host.tones().size(), c.tones);
        EXPECT_EQ(s.state.picture().cell(5, 7), 4);
        EXPECT_EQ(s.state.picture().cell(5, 6), 0);
        EXPECT_EQ(text_at(s.platform.screen.pixels(), 28, 1, 10), c.row_28);
        EXPECT_EQ(s.platform.screen.cursor_row, 29) << "no scrolling";
    }
}

TEST_F(CircleToolTest, AButtonStillHeldEndsTheWaitAtOnce) {
    host.reading(1, 630, 470).type("1\r");
    circle_tool(state);
    EXPECT_EQ(host.readings_taken(), 1);
    const std::uint8_t* screen = platform.screen.pixels();
    EXPECT_EQ(text_at(screen, 29, 1, 4), " 31 ") << "centre at the tool position's cell";
    EXPECT_EQ(text_at(screen, 29, 15, 4), " 23 ");
    EXPECT_TRUE(cells_of(4).empty());
}

TEST_F(CircleToolTest, TakesTheCircleEvenWhereThePreviewWasNotDrawnYet) {
    struct Case {
        const char* name;
        int cell_before;
        int colour;
        bool changes;
    };
    const std::vector<Case> cases = {{"circle in colour 0 over a loaded cell", 3, 0, true},
                                     {"cell already in the colour", 4, 4, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        // The preview is never drawn here, so its pixel for this cell does not show the 3. A tool
        // that looked for changes by comparing preview pixels would miss colour 0 drawn over it.
        s.state.edits.set_cell(5, 7, static_cast<std::int16_t>(c.cell_before));
        s.state.undo_cells[0][0] = 9;
        s.state.current_colour = static_cast<std::int16_t>(c.colour);
        s.host.reading(1, 105, 145).type("\r");
        circle_tool(s.state);
        EXPECT_EQ(s.state.picture().cell(5, 7), c.colour);
        EXPECT_EQ(s.state.undo_cells[0][0], c.changes ? 0 : 9)
            << "undo store taken only on a change";
    }
}

TEST(CircleToolWait, EndsTheProgramAsTheEditingLoopWould) {
    struct Case {
        const char* what;
        std::function<void(ScriptedHost&)> script;
        bool asked;
    };
    const std::vector<Case> cases = {
        {"a window close asks the save-changes question",
         [](ScriptedHost& h) { h.close().reading(0, 0, 0).type("n\r"); }, true},
        {"Ctrl+End ends at once", [](ScriptedHost& h) { h.key(keys::ctrl_end).reading(0, 0, 0); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Session s;
        // The picture is stored as saved before the cell changes, which makes the change an
        // unsaved one.
        s.state.document.saved_picture = encode_picture(s.state.picture());
        s.state.edits.set_cell(0, 0, 3); // an unsaved change
        s.host.reading(0, 0, 0);
        c.script(s.host);
        // This centre and radius must stay unused; a wait that ignored the close or the key would
        // take them and sound its tone.
        s.host.reading(1, 105, 145).type("3\r");
        EXPECT_EQ(s.run_outcome([&] { return circle_tool(s.state); }), 0);
        EXPECT_TRUE(s.host.tones().empty()) << "no centre taken";
        EXPECT_EQ(text_at(s.platform.screen.pixels(), 28, 1, 21) == "Save changes in file ",
                  c.asked);
    }
}

} // namespace
} // namespace cellpaint::testing
