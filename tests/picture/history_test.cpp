#include "picture/history.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace cellpaint::testing {
namespace {

// Every column of `n` cells set to `value`: a step of n changes.
void paint_cells(PictureEdits& edits, int n, std::int16_t value) {
    for (int k = 0; k < n; ++k)
        edits.set_cell(k % max_grid_size, k / max_grid_size, value);
}

TEST(History, AStepIsTakenBackAndDoneAgainWhole) {
    PictureEdits edits;
    History history(edits);
    const Picture start = edits.picture();
    history.begin_step("fill");
    paint_cells(edits, 30, 7);
    ASSERT_TRUE(edits.set_grid_size(10));
    edits.set_palette_entry(4, 63);
    history.end_step();
    const Picture done = edits.picture();

    const auto undone = history.undo();
    ASSERT_TRUE(undone);
    EXPECT_EQ(undone->name, "fill");
    EXPECT_EQ(edits.picture(), start);
    EXPECT_FALSE(history.undo()) << "nothing before the first step";
    ASSERT_TRUE(history.redo());
    EXPECT_EQ(edits.picture(), done);
    EXPECT_FALSE(history.redo()) << "nothing after the last step";
}

TEST(History, StepsThatChangeNothingAreForgotten) {
    PictureEdits edits;
    History history(edits);
    history.begin_step("stroke");
    edits.set_cell(0, 0, 0); // the value it had
    ASSERT_TRUE(edits.set_grid_size(20));
    edits.set_palette_entry(0, default_palette[0]);
    history.end_step();
    history.begin_step("nothing");
    history.end_step();
    EXPECT_EQ(history.steps(), 0u);
    edits.set_cell(1, 1, 3); // outside a step: no history
    EXPECT_EQ(history.steps(), 0u);
}

TEST(History, ANewStepDropsTheStepsThatCouldHaveBeenRedone) {
    PictureEdits edits;
    History history(edits);
    for (std::int16_t v = 1; v <= 3; ++v) {
        history.begin_step("stroke");
        edits.set_cell(0, 0, v);
        history.end_step();
    }
    ASSERT_TRUE(history.undo());
    ASSERT_TRUE(history.undo());
    history.begin_step("erase");
    edits.set_cell(5, 5, 9);
    history.end_step();
    EXPECT_EQ(history.steps(), 2u);
    EXPECT_FALSE(history.redo());
    ASSERT_TRUE(history.undo());
    ASSERT_TRUE(history.undo());
    EXPECT_EQ(edits.picture(), Picture());
}

TEST(History, KeepsTheLastThousandStepsWithinItsMemory) {
    struct Case {
        const char* what;
        int steps;
        int cells;               // changed by each step
        std::size_t least, most; // steps kept
    };
    // A whole 100 x 100 picture is 10,000 cell changes of 6 bytes a step, and a little more.
    constexpr std::size_t whole = 10000 * sizeof(PictureChange::CellChange);
    const std::vector<Case> cases = {
        {"a thousand small steps", 1000, 10, 1000, 1000},
        {"one more", 1001, 10, 1000, 1000},
        {"large steps, up to the memory", 700, 10000, History::max_bytes / (whole + 1000),
         History::max_bytes / whole},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PictureEdits edits;
        History history(edits);
        for (int s = 0; s < c.steps; ++s) {
            history.begin_step("stroke");
            paint_cells(edits, c.cells, static_cast<std::int16_t>(s % 15 + 1));
            history.end_step();
        }
        EXPECT_GE(history.steps(), c.least);
        EXPECT_LE(history.steps(), c.most);
        EXPECT_LE(history.bytes(), History::max_bytes);
        // The oldest went first: undoing all that is kept ends at the picture after them.
        while (history.undo()) {
        }
        const auto first_kept = static_cast<int>(c.steps - history.steps());
        EXPECT_EQ(edits.picture().cell(0, 0), first_kept == 0 ? 0 : (first_kept - 1) % 15 + 1);
    }
}

// Random steps of every kind of change, taken back and done again at random: undoing them all
// gives the first picture back exactly, redoing them all the last one.
TEST(History, RandomSequencesComeBackExactly) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        const auto below = [&](int n) { return static_cast<int>(random() % n); };
        PictureEdits edits;
        History history(edits);
        const Picture first = edits.picture();
        // What the picture must be after each number of steps done.
        std::vector<Picture> after_steps{first};
        std::size_t done = 0;
        for (int action = 0; action < 300; ++action) {
            const int kind = below(10);
            if (kind == 0 && done > 0) {
                ASSERT_TRUE(history.undo());
                --done;
            } else if (kind == 1 && done + 1 < after_steps.size()) {
                ASSERT_TRUE(history.redo());
                ++done;
            } else {
                history.begin_step("step");
                for (int change = below(40); change >= 0; --change) {
                    const int what = below(20);
                    if (what == 0)
                        (void)edits.set_grid_size(below(100) + 1);
                    else if (what == 1)
                        edits.set_palette_entry(below(16), static_cast<float>(below(64)));
                    else
                        edits.set_cell(below(100), below(100),
                                       static_cast<std::int16_t>(below(40) - 20));
                }
                history.end_step();
                // A step that changed nothing is not kept; one that changed something is, even
                // where it changed it back.
                if (history.steps() - history.undone() > done) {
                    after_steps.resize(done + 1);
                    after_steps.push_back(edits.picture());
                    ++done;
                } else {
                    ASSERT_EQ(edits.picture(), after_steps[done]);
                }
            }
            ASSERT_EQ(edits.picture(), after_steps[done]) << "after action " << action;
        }
        while (history.undo()) {
        }
        EXPECT_EQ(edits.picture(), first);
        while (history.redo()) {
        }
        EXPECT_EQ(edits.picture(), after_steps.back());
    }
}

} // namespace
} // namespace cellpaint::testing
