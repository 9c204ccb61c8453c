#include "picture/questions.h"

#include <gtest/gtest.h>

#include "picture/picture_fixture.h"
#include "support/screen_text.h"

namespace cellpaint::testing {
namespace {

struct RowQuestion : PictureSession {
    std::int16_t ask(int row) {
        return ask_integer_on_row(
            state, row, "Value ", [](std::int16_t v) { return v >= 0 && v <= 9; }, "0 to 9");
    }
};

TEST(AskIntegerOnRow, RefusedAnswersBeepAndLeaveNothingBehind) {
    RowQuestion q;
    q.host.type("12\r").type("-3\r").type("7\r");
    EXPECT_EQ(q.ask(28), 7);
    EXPECT_EQ(q.host.tones().size(), 2u);
    EXPECT_EQ(text_at(q.platform.screen.pixels(), 28, 1, 12), "Value ? 7   ");
}

TEST(AskIntegerOnRow, ClearingTheFirstPromptRowDrawsTheBottomGridLineBack) {
    RowQuestion q;
    q.host.type("55\r").type("5\r");
    EXPECT_EQ(q.ask(26), 5);
    // Beyond the answer's text the line at y = 400 is whole again after the refusal.
    for (int x = 100; x <= 400; ++x)
        EXPECT_EQ(q.pixel(x, 400), 15) << x;
}

TEST(AskIntegerOnRow, NoAttemptLeavesTextOnAnyRowItWroteOn) {
    RowQuestion q;
    draw_bottom_grid_line(q.state.screen);
    // Not a number (the console asks again), then out of range (the row question does).
    q.host.type("abc\r").snapshot().type("12\r").snapshot().type("5\r");
    EXPECT_EQ(q.ask(26), 5);
    ASSERT_EQ(q.host.snapshots().size(), 2u);
    const std::uint8_t* redo = q.host.snapshots()[0].pixels.data();
    EXPECT_EQ(text_at(redo, 26, 1, 8), "Value ? ");
    EXPECT_EQ(text_at(redo, 27, 1, 16), "Redo from start ");
    const std::uint8_t* refused = q.host.snapshots()[1].pixels.data();
    EXPECT_EQ(text_at(refused, 26, 1, 8), "Value ? ");
    EXPECT_EQ(text_at(refused, 27, 1, 50), std::string(50, ' '));
    const std::uint8_t* answered = q.platform.screen.pixels();
    EXPECT_EQ(text_at(answered, 26, 1, 9), "Value ? 5");
    EXPECT_EQ(text_at(answered, 27, 1, 50), std::string(50, ' '));
    EXPECT_EQ(q.host.tones().size(), 1u) << "only the answer out of range beeps";
    // Every time the question came back, the grid's bottom line beyond its text was whole.
    for (const std::uint8_t* pixels : {redo, refused, answered})
        for (int x = 9 * 8; x <= 400; ++x)
            ASSERT_EQ(pixels[400 * 640 + x], 15) << x;
}

} // namespace
} // namespace cellpaint::testing
