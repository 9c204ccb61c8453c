/*
 * Compares the points line_points visits with the pixels RasterScreen::draw_line sets, for each
 * ordered pair of end points in a small square, so both directions and single-point lines are
 * covered.
 */
#include "platform/line_rule.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace cellpaint {
namespace {

// Whatever a stroke steps through must be exactly what the screen draws for the same line.
TEST(LinePoints, VisitsExactlyThePixelsOfTheScreensLineEachOnce) {
    constexpr int side = 9;
    for (int x1 = 0; x1 < side; ++x1)
        for (int y1 = 0; y1 < side; ++y1)
            for (int x2 = 0; x2 < side; ++x2)
                for (int y2 = 0; y2 < side; ++y2) {
                    // A new screen for each pair keeps pixels of earlier lines out of the drawn
                    // set.
                    RasterScreen screen;
                    screen.draw_line(at(x1, y1), at(x2, y2), 1);
                    std::set<std::pair<int, int>> drawn;
                    for (int y = 0; y < side; ++y)
                        for (int x = 0; x < side; ++x)
                            if (screen.get_pixel(x, y) == 1) drawn.insert({x, y});

                    std::set<std::pair<int, int>> visited;
                    int visits = 0;
                    line_points({x1, y1}, {x2, y2}, [&](int x, int y) {
                        visited.insert({x, y});
                        ++visits;
                    });
                    ASSERT_EQ(visited, drawn) << x1 << "," << y1 << " to " << x2 << "," << y2;
                    // The set hides repeats, so the count of calls must equal its size: a point
                    // visited twice would raise visits alone.
                    ASSERT_EQ(visits, static_cast<int>(visited.size()));
                }
}

} // namespace
} // namespace cellpaint
