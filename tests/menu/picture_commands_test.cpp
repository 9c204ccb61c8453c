/*
 * Runs the menu's picture commands directly, without the menu around them, and checks the cells,
 * the undo store and the screen. A test queues the answers on the host, calls the command, which
 * asks its questions and repeats one after a wrong answer, and then compares the state with a copy
 * taken beforehand. The commands meet on the screen as well as in the cells: the copy command
 * reads its values back from the preview's pixels, so whatever an earlier command did to the
 * preview decides what it stores.
 */
#include "menu/picture_commands.h"

#include <gtest/gtest.h>

#include "menu/menu_fixture.h"

namespace cellpaint::testing {
namespace {

// Distinct values over the whole 100 x 100 extent, so any cell that moves or changes shows.
CellTable pattern(int offset) {
    CellTable table;
    for (int i = 0; i < max_grid_size; ++i)
        for (int j = 0; j < max_grid_size; ++j)
            table[i][j] = static_cast<std::int16_t>((i * 7 + j * 3 + offset) % 16);
    return table;
}

struct CommandSession : MenuSession {
    CommandSession() {
        set_cells(state, pattern(0));
        // Offset 5 makes the undo value differ from the cell at every position, so a command that
        // mixes up the two tables or writes to the wrong one is noticed.
        state.undo_cells = pattern(5);
    }
    // The screen as the editing loop leaves it after a pass.
    void draw_in_step() {
        // The session does not draw this by itself. A test that copies from the preview has to
        // call it first, or the copy would find blank pixels.
        draw_grid_lines(state.screen, state.picture());
        draw_picture(state.screen, state.picture());
        draw_preview(state.screen, state.picture());
        draw_preview_frame(state.screen, state.picture(), 15);
    }
};

TEST(SetGridDimension, RefusesEverySizeThatDoesNotDivideTheGridArea) {
    CommandSession s;
    // One call reads all eleven answers. 3, 7, 30 and 99 leave a remainder in 400, while 1, 200
    // and 400 divide it but lie outside 2 to 100. The 8 is the first size accepted and ends the
    // question.
    s.host.type("1\r0\r-5\r3\r7\r30\r99\r101\r200\r400\r8\r");
    set_grid_dimension(s.state);
    EXPECT_EQ(s.state.picture().grid_size(), 8);
    EXPECT_EQ(s.host.tones().size(), 10u) << "one beep for each refused size";
    EXPECT_EQ(s.row_text(28), shown("Dimmension of pole ? 8")) << "nothing of the refusals";
}

TEST(SetGridDimension, AcceptsTheTwelveSizesAndRedrawsTheGridAreaOnly) {
    // These are all the divisors of 400 from 2 to 100, so the cells fill the grid area exactly.
    for (int n : {2, 4, 5, 8, 10, 16, 20, 25, 40, 50, 80, 100}) {
        SCOPED_TRACE(n);
        CommandSession s;
        // Something to erase everywhere above the menu bar; an old answer on row 28.
        s.platform.screen.fill_box(at(0, 0), at(639, 124), 9);
        // The 50 letters are longer than the question and its answer, so any that are not blanked
        // would show up in row_text.
        s.platform.console.set_cursor(28, 1);
        s.platform.console.print_text(std::string(50, 'X'));
        const CellTable cells = s.state.picture().cells();
        const CellTable undo = s.state.undo_cells;
        s.host.type(std::to_string(n) + "\r");
        set_grid_dimension(s.state);

        EXPECT_EQ(s.state.picture().grid_size(), n);
        EXPECT_EQ(s.state.picture().cells(), cells);
        EXPECT_EQ(s.state.undo_cells, undo);
        EXPECT_EQ(s.grid_area_mismatches(), 0);
        EXPECT_EQ(s.row_text(28), shown("Dimmension of pole ? " + std::to_string(n)));
        // Counts the pixels that are not 0 right of column 409. The area is the same for all
        // sizes, and the checks after it look at pixels just outside, which must keep their 9.
        int preview_left = 0;
        for (int y = 20; y <= 124; ++y)
            for (int x = 410; x <= 639; ++x)
                preview_left += s.pixel(x, y) != 0;
        EXPECT_EQ(preview_left, 0) << "preview and frame blanked";
        for (int y = 20; y <= 124; ++y)
            ASSERT_EQ(s.pixel(409, y), 9) << "the frame's left edge column stays, y " << y;
        EXPECT_EQ(s.pixel(500, 19), 9) << "the colour bar's rows stay";
        EXPECT_EQ(s.pixel(401, 50), 9) << "the gap beside the grid stays";
        EXPECT_EQ(s.pixel(600, 133), 5) << "the menu bar stays";
    }
}

TEST(SetGridDimension, ASizeThatGrowsBackShowsTheEarlierCellsAgain) {
    CommandSession s;
    s.draw_in_step();
    // Each call takes one answer. Going down to 10 only hides cells 10 to 19; their values stay in
    // the table and are drawn again at 20.
    s.host.type("10\r20\r");
    set_grid_dimension(s.state);
    set_grid_dimension(s.state);
    EXPECT_EQ(s.state.picture().grid_size(), 20);
    EXPECT_EQ(s.grid_area_mismatches(), 0) << "cells 10..19 included";
}

TEST(ReplaceColour, GivesTheCellsOfOneColourAnotherAndKeepsTheOldForUndo) {
    struct Case {
        const char* name;
        const char* typed;
        int from, to;
        std::size_t beeps;
    };
    const std::vector<Case> cases = {
        {"3 to 5", "3\r5\r", 3, 5, 0},
        {"from equal to to", "2\r2\r", 2, 2, 0},
        {"no cell holds from", "7\r5\r", 7, 5, 0},
        {"wrong first answers", "16\r-1\r3\r5\r", 3, 5, 2},
        {"wrong second answer", "3\r99\r5\r", 3, 5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuSession s;
        ASSERT_TRUE(s.state.edits.set_grid_size(10));
        // 3 stands in cells (2,0), (0,1) and (3,2), so "3 to 5" changes exactly three cells.
        s.set_picture({"1232", "3111", "2113"});
        s.state.edits.set_cell(15, 15, 3); // outside the picture
        // Column 10 is the first outside a picture of size 10. It holds the colour of the "2 to 2"
        // case, as (15,15) holds that of "3 to 5", so a loop that runs too far is caught.
        s.state.edits.set_cell(10, 0, 2);
        // 12 is the from colour of no case, so an undo value that was written can be told from one
        // left alone.
        for (auto& column : s.state.undo_cells)
            column.fill(12);
        for (int row : {27, 28}) {
            s.platform.console.set_cursor(row, 1);
            s.platform.console.print_text(std::string(50, 'X'));
        }
        const CellTable before = s.state.picture().cells();
        s.host.type(c.typed);
        replace_colour(s.state);

        for (int i = 0; i < max_grid_size; ++i)
            for (int j = 0; j < max_grid_size; ++j) {
                const bool inside = i < 10 && j < 10;
                // With from equal to to, the cell looks unchanged but still counts as replaced:
                // its undo value becomes 2 and it is drawn.
                const bool changed = inside && before[i][j] == c.from;
                ASSERT_EQ(s.state.picture().cell(i, j), changed ? c.to : before[i][j])
                    << i << "," << j;
                ASSERT_EQ(s.state.undo_cells[i][j], changed ? c.from : 12) << i << "," << j;
                // Only the replaced cells are drawn; the screen was blank.
                if (inside) {
                    // At size 10 a cell is 400 / 10 = 40 pixels wide, so this is its middle.
                    ASSERT_EQ(s.pixel(40 * i + 20, 40 * j + 20), changed ? c.to : 0)
                        << i << "," << j;
                }
            }
        EXPECT_EQ(s.host.tones().size(), c.beeps);
        EXPECT_EQ(s.row_text(27), shown(std::string("Change color : ? ") + std::to_string(c.from)));
        EXPECT_EQ(s.row_text(28), shown(std::string("To color : ? ") + std::to_string(c.to)));
    }
}

TEST(ReplaceColour, AsksAgainOnlyTheQuestionThatWasAnsweredWrong) {
    MenuSession s;
    // Each snapshot comes right after a refused answer, 16 for the first question and 99 for the
    // second, and so shows the question waiting again with the wrong answer erased.
    s.host.type("16\r").snapshot().type("3\r99\r").snapshot().type("5\r");
    replace_colour(s.state);
    ASSERT_EQ(s.host.snapshots().size(), 2u);
    const std::uint8_t* first = s.host.snapshots()[0].pixels.data();
    EXPECT_EQ(text_at(first, 27, 1, 20), "Change color : ?    ");
    EXPECT_EQ(text_at(first, 28, 1, 20), std::string(20, ' ')) << "the second not asked yet";
    const std::uint8_t* second = s.host.snapshots()[1].pixels.data();
    EXPECT_EQ(text_at(second, 27, 1, 20), "Change color : ? 3  ");
    EXPECT_EQ(text_at(second, 28, 1, 20), "To color : ?        ");
}

TEST(ReplaceColour, ItsQuestionsBlankTheSwatchRowsTheyCover) {
    MenuSession s;
    s.platform.screen.fill_box(colour_swatch.top_left(), colour_swatch.bottom_right(), 4);
    s.platform.screen.draw_box(colour_swatch.top_left(), colour_swatch.bottom_right(), 12);
    s.host.type("1\r1\r");
    replace_colour(s.state);
    // The question's text lies over those rows now, but nothing of the swatch does.
    for (int x = 0; x <= 21; ++x) {
        EXPECT_EQ(s.pixel(x, 401), 12) << x;
        EXPECT_EQ(s.pixel(x, 415), x == 0 || x == 21 ? 12 : 4) << x;
        for (int y = 416; y <= 421; ++y)
            ASSERT_TRUE(s.pixel(x, y) == 0 || s.pixel(x, y) == 15) << x << "," << y;
    }
}

TEST(CopyPreviewToCells, TakesEachCellFromItsPreviewPixel) {
    struct Case {
        const char* name;
        const char* typed;
        std::function<void(ProgramState&)> before; // a command run with the menu still open
        bool preview_blanked;
    };
    const std::vector<Case> cases = {
        {"preview in step with the cells", "", [](ProgramState&) {}, false},
        {"after Dimmension", "10\r", set_grid_dimension, true},
        {"after Change color: the preview shows the old colours", "3\r5\r", replace_colour, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CommandSession s;
        s.draw_in_step();
        // Taken before the command runs, as the preview still shows these values after Change
        // color, which draws only the cells. Copying then brings the old colours back.
        const CellTable cells = s.state.picture().cells();
        s.host.type(c.typed);
        c.before(s.state);
        // Taken after the command, because Change color itself writes undo values; only the copy
        // must leave them alone.
        const CellTable undo = s.state.undo_cells;
        const CellTable changed = s.state.picture().cells();
        copy_preview_to_cells(s.state);

        const int n = s.state.picture().grid_size();
        for (int i = 0; i < max_grid_size; ++i)
            for (int j = 0; j < max_grid_size; ++j) {
                // n is the size after the command. After Dimmension it is 10, so cells from 10 on
                // keep their values although the blanked preview turns those inside to 0.
                const bool inside = i < n && j < n;
                const int shown_before = c.preview_blanked ? 0 : cells[i][j];
                ASSERT_EQ(s.state.picture().cell(i, j), inside ? shown_before : changed[i][j])
                    << i << "," << j;
            }
        EXPECT_EQ(s.state.undo_cells, undo) << "the copy keeps no undo values";
        EXPECT_EQ(s.grid_area_mismatches(), 0) << "redrawn, no trace of the text left";
    }
}

} // namespace
} // namespace cellpaint::testing
