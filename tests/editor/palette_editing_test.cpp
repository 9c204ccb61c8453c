/*
 * Runs edit_palette_entry with a mouse x on the colour bar and a list of typed answers, then
 * checks both places where a colour ends up: the picture's stored palette and the screen's. The
 * host plays its script in order, so a snapshot() queued between answers captures the screen in
 * the middle of the questions. Blue, green and red are asked in that order on text rows 26 to 28.
 */
#include "editor/palette_editing.h"

#include <gtest/gtest.h>

#include "editor/editor_fixture.h"
#include "support/screen_text.h"

namespace cellpaint::testing {
namespace {

class PaletteEditingTest : public EditorFixture {
  protected:
    // The picture and the screen hold separate palettes, so both start from the defaults; a test
    // can then tell a changed entry from an untouched one.
    void SetUp() override {
        for (int k = 0; k < 16; ++k) {
            state.edits.set_palette_entry(k, default_palette[k]);
            platform.screen.set_palette_entry(k, static_cast<std::int32_t>(default_palette[k]));
        }
        draw_colour_bar(state.screen);
    }
    std::string row_text(int row, int length) const {
        return text_at(platform.screen.pixels(), row, 1, length);
    }
};

TEST_F(PaletteEditingTest, StoresTheThreeAnswersAsOnePackedColour) {
    struct Case {
        const char* name;
        int x;
        const char* answers;
        int entry;
        float packed;
        Rgb6 shown;
    };
    // Bar cells start at x 401 and are 15 pixels apart, so x 630 means entry (630 - 401) / 15 =
    // 15. Blue is asked first but packed highest: 1, 2, 3 give 65536 * 1 + 256 * 2 + 3. In the
    // last case 64 is refused for blue and -1 for green.
    const std::vector<Case> cases = {
        {"entry 4 pure red", 401 + 4 * 15 + 7, "0\r0\r63\r", 4, 63, {63, 0, 0}},
        {"three empty answers give black", 401 + 9 * 15 + 1, "\r\r\r", 9, 0, {0, 0, 0}},
        {"blue in the high byte", 630, "1\r2\r3\r", 15, 65536 + 512 + 3, {3, 2, 1}},
        {"an answer outside 0..63 is asked again",
         402,
         "64\r1\r-1\r2\r3\r",
         0,
         65536 + 512 + 3,
         {3, 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        s.host.type(c.answers);
        edit_palette_entry(s.state, c.x);
        EXPECT_EQ(s.state.picture().palette()[c.entry], c.packed);
        EXPECT_EQ(s.platform.screen.palette(c.entry), c.shown);
        EXPECT_EQ(s.state.current_colour, c.entry);
        EXPECT_EQ(text_at(s.platform.screen.pixels(), 26, 1, 17), "How many blue  ? ");
        EXPECT_EQ(text_at(s.platform.screen.pixels(), 28, 1, 17), "How many red   ? ");
        EXPECT_EQ(s.platform.screen.cursor_row, 29) << "no scrolling";
    }
}

TEST_F(PaletteEditingTest, MarksTheCellWhileAskingAndRestoresItAfter) {
    host.snapshot().type("1\r").snapshot().type("2\r3\r");
    state.current_colour = 2;
    platform.screen.fill_box(at(0, 401), at(21, 421), 2);
    edit_palette_entry(state, 401 + 5 * 15 + 3);
    ASSERT_EQ(host.snapshots().size(), 2u);
    const Frame& asking = host.snapshots()[0];
    EXPECT_EQ(asking.pixel(406 + 75, 5), 13) << "marker in colour k + 8";
    EXPECT_EQ(asking.pixel(411 + 75, 10), 13);
    // The marker ends at x 486; the next pixel still has the cell's own colour.
    EXPECT_EQ(asking.pixel(412 + 75, 10), 5);
    EXPECT_EQ(asking.pixel(300, 400), 15) << "bottom grid line drawn again";
    EXPECT_EQ(pixel(406 + 75, 5), 5) << "bar cell redrawn";
    for (int y = 401; y <= 421; ++y)
        for (int x = 0; x <= 21; ++x)
            ASSERT_TRUE(pixel(x, y) != 5 && pixel(x, y) != 13) << "swatch not redrawn";
    // Entry 5 borrows colour 5 + 8 = 13 for its marker, which must not alter entry 13 itself.
    EXPECT_EQ(state.picture().palette()[13], default_palette[13]) << "entry 13 is its own";
    EXPECT_EQ(platform.screen.palette(13), (Rgb6{50, 0, 50}));
}

TEST_F(PaletteEditingTest, ARefusalOnTheFirstRowBringsBackTheBottomGridLine) {
    host.type("64\r").snapshot().type("1\r2\r3\r");
    edit_palette_entry(state, 402);
    ASSERT_EQ(host.snapshots().size(), 1u);
    EXPECT_EQ(host.snapshots()[0].pixel(300, 400), 15);
    EXPECT_EQ(text_at(host.snapshots()[0].pixels.data(), 26, 1, 17), "How many blue  ? ");
}

TEST_F(PaletteEditingTest, ARefusedAnswerIsAskedAgainOnItsRow) {
    host.type("1\r99\r").snapshot().type("2\r3\r");
    edit_palette_entry(state, 402);
    ASSERT_EQ(host.snapshots().size(), 1u);
    const Frame& refused = host.snapshots()[0];
    // The 18th character is where the answer starts, so a blank there shows that the refused 99
    // was erased.
    EXPECT_EQ(text_at(refused.pixels.data(), 27, 1, 18), "How many green ?  ");
    EXPECT_EQ(refused.pixel(300, 416), 0) << "only row 26 has a grid line to restore";
    EXPECT_EQ(row_text(27, 18), "How many green ? 2");
}

} // namespace
} // namespace cellpaint::testing
