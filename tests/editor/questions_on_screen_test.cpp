// Questions asked in the running editor: wrong answers never move the screen or leave text.
#include <gtest/gtest.h>

#include <string>

#include "editor/startup.h"
#include "host/scripted/scripted_host.h"
#include "support/screen_text.h"

namespace cellpaint::testing {
namespace {

// Pixels that differ between two frames outside the prompt rows 26..28 left of the panel
// (x 0..399, y 400..447), where the questions and answers belong, and outside the colour bar
// cell of entry 4, which palette editing marks and redraws.
int changed_outside_questions(const Frame& a, const Frame& b) {
    int changed = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const bool questions = x < 400 && y >= 400 && y < 448;
            const bool bar_cell = x >= 461 && x <= 476 && y <= 15;
            changed += !questions && !bar_cell && a.pixel(x, y) != b.pixel(x, y);
        }
    return changed;
}

std::string row_text(const Frame& frame, int row) {
    return text_at(frame.pixels.data(), row, 1, 50);
}
std::string padded(std::string text) {
    text.resize(50, ' ');
    return text;
}

TEST(QuestionsOnScreen, PaletteAnswersAfterWrongOnesLeaveOnlyWhatWasStored) {
    ScriptedHost host;
    // Both buttons on colour bar cell 4, then the answers abc, 64, 1, 2 and 3.
    host.snapshot().reading(3, 401 + 4 * 15 + 7, 7).reading(0, 401 + 4 * 15 + 7, 7);
    host.type("abc\r").snapshot();
    host.type("64\r").snapshot();
    host.type("1\r").snapshot();
    host.type("2\r").snapshot();
    host.type("3").snapshot().type("\r");
    host.reading(0, 300, 300);
    run_program(host, {});
    const std::vector<Frame>& shots = host.snapshots();
    ASSERT_EQ(shots.size(), 6u);
    const Frame& start = shots[0];

    const std::string blue = "How many blue  ? ", green = "How many green ? ",
                      red = "How many red   ? ";
    struct Step {
        const char* after;
        std::string row26, row27, row28;
    };
    const std::vector<Step> steps{
        {"abc", blue, "Redo from start", ""},
        {"64", blue, "", ""},
        {"1", blue + "1", green, ""},
        {"2", blue + "1", green + "2", red},
        {"3 typed", blue + "1", green + "2", red + "3"},
    };
    for (std::size_t k = 0; k < steps.size(); ++k) {
        const Step& step = steps[k];
        SCOPED_TRACE(step.after);
        const Frame& shot = shots[k + 1];
        EXPECT_EQ(changed_outside_questions(start, shot), 0) << "the screen moved";
        // Row 26 begins with the bottom grid line's pixels where no text covers it.
        EXPECT_EQ(row_text(shot, 26).substr(0, step.row26.size()), step.row26);
        EXPECT_EQ(row_text(shot, 27), padded(step.row27));
        EXPECT_EQ(row_text(shot, 28), padded(step.row28));
    }
    const Frame& end = host.last_frame();
    EXPECT_EQ(end.palette[4], (Rgb6{3, 2, 1}));
    EXPECT_EQ(changed_outside_questions(start, end), 0);
    EXPECT_EQ(row_text(end, 28), padded(red + "3"));
    EXPECT_EQ(row_text(end, 29), padded(""));
}

} // namespace
} // namespace cellpaint::testing
