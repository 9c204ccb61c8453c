/*
 * Exercises the drawing surface by making a few calls, usually on a fresh screen, and comparing
 * what is left behind: the set of lit pixels, a raw copy of the indices, the pen, the palette, the
 * change counter or the changed tiles. Lines, region fills and pixel blocks are also held against
 * slower versions worked out here, which share no drawing code with the call under test or reach
 * the same picture pixel by pixel. Errors are compared through platform_error_of, where 0 stands
 * for a call that raised nothing.
 */
#include "platform/raster_screen.h"

#include <gtest/gtest.h>

#include "support/platform_error.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/errors.h"

namespace cellpaint {
namespace {

using Pixels = std::set<std::pair<int, int>>;

// Every pixel of a non-zero index on the whole screen.
Pixels lit(const RasterScreen& screen) {
    // Index 0 counts as unlit and the colour itself is dropped, so a stray write of 0 on a black
    // screen does not show in this set. Tests that must notice any changed pixel start from
    // scattered_screen and compare raw copies instead.
    Pixels result;
    for (int y = 0; y < RasterScreen::height; ++y) {
        for (int x = 0; x < RasterScreen::width; ++x) {
            if (screen.get_pixel(x, y) != 0) result.insert({x, y});
        }
    }
    return result;
}

// Moves a picture given as offsets to an absolute place. Nothing is clipped, so the result can
// equal lit() only when the whole moved picture lies on the screen.
Pixels shifted(const Pixels& offsets, int cx, int cy) {
    Pixels result;
    for (const auto& [x, y] : offsets)
        result.insert({cx + x, cy + y});
    return result;
}

using testing::platform_error_of;

// The line rule walked step by step with its error term, as a second opinion on the screen's
// own walk; off-screen pixels are dropped.
Pixels reference_line(int x1, int y1, int x2, int y2) {
    // Sorting the ends by x makes the walk run left to right, so a line gives the same pixels
    // whichever end comes first. Ends with equal x are not swapped; the sign s takes care of an
    // upward vertical line.
    if (x2 < x1) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const long long dx = x2 - x1, a = std::abs(y2 - y1);
    const int s = y2 >= y1 ? 1 : -1;
    Pixels result;
    auto put = [&](long long x, long long y) {
        if (x >= 0 && x < RasterScreen::width && y >= 0 && y < RasterScreen::height)
            result.insert({static_cast<int>(x), static_cast<int>(y)});
    };
    long long x = x1, y = y1;
    if (dx == 0 || a == 0) {
        // One of dx and a is zero here, so their sum is the length of the line and the loop puts
        // one pixel more than that. When both are zero it runs once and gives the single point.
        for (long long k = 0; k <= dx + a; ++k)
            put(x1 + (dx ? k : 0), y1 + s * (a ? k : 0));
    } else if (a < dx) {
        // A non-negative e means that the ideal line at the next column is at least a quarter
        // pixel beyond the current row. From (0,0) to (4,1) it starts at 4 * 1 - 4 = 0, so the row
        // steps straight after the first pixel. It then runs -12, -8, -4, 0, which keeps columns 1
        // to 4 in row 1.
        long long e = 4 * a - dx;
        for (long long j = 0; j <= dx; ++j, ++x) {
            put(x, y);
            if (e >= 0) {
                y += s;
                e += 4 * (a - dx);
            } else {
                e += 4 * a;
            }
        }
    } else {
        // The same walk with the axes exchanged: one pixel per row, and the column moves when e
        // allows. Equal dx and a come here too; e then starts at 3 * a and the step adds zero, so
        // x moves on every row and the line is a true diagonal.
        long long e = 4 * dx - a;
        for (long long k = 0; k <= a; ++k, y += s) {
            put(x, y);
            if (e >= 0) {
                ++x;
                e += 4 * (dx - a);
            } else {
                e += 4 * dx;
            }
        }
    }
    return result;
}

TEST(RasterScreenLine, DrawsTheQuarterPixelRule) {
    struct Row {
        std::string name;
        int x1, y1, x2, y2;
        Pixels expected;
    };
    const std::vector<Row> rows = {
        {"shallow", 0, 0, 4, 1, {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}},
        {"shallow swapped", 4, 1, 0, 0, {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}},
        {"shallow rising", 0, 4, 4, 3, {{0, 4}, {1, 3}, {2, 3}, {3, 3}, {4, 3}}},
        {"steep", 0, 0, 1, 4, {{0, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}}},
        {"steep swapped", 1, 4, 0, 0, {{0, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}}},
        {"diagonal", 3, 3, 0, 0, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {"vertical upward", 5, 3, 5, 0, {{5, 0}, {5, 1}, {5, 2}, {5, 3}}},
        {"horizontal leftward", 6, 7, 3, 7, {{3, 7}, {4, 7}, {5, 7}, {6, 7}}},
        {"single point", 9, 9, 9, 9, {{9, 9}}},
        {"cut at the right edge", 637, 2, 700, 2, {{637, 2}, {638, 2}, {639, 2}}},
        {"cut at the bottom", 3, 477, 3, 900, {{3, 477}, {3, 478}, {3, 479}}},
        {"wholly off", -50, -1, 700, -1, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RasterScreen screen;
        screen.draw_line(at(row.x1, row.y1), at(row.x2, row.y2), 7);
        EXPECT_EQ(lit(screen), row.expected);
        // The pen goes to the second point as it was passed, not to the right-hand end of the
        // sorted walk and not to the last visible pixel. After the line cut at the right edge it
        // stands at (700, 2).
        EXPECT_EQ(screen.pen_position(), (PixelPosition{row.x2, row.y2}));
    }
}

TEST(RasterScreenLine, IconLineStartsAsShown) {
    RasterScreen screen;
    // The slope is 30/40, so the ideal offsets in columns 1 to 5 are 0.75, 1.5, 2.25, 3 and 3.75.
    // Stepping when the lead over the current row reaches 0.25 gives rows 1, 2, 3, 3 and 4, as
    // listed below. A shallow line has one pixel per column, hence 41, and colour -1 is drawn as
    // 15.
    screen.draw_line(at(425, 360), at(465, 390), -1);
    const Pixels drawn = lit(screen);
    EXPECT_EQ(drawn.size(), 41u);
    for (const auto& [x, y] : std::vector<std::pair<int, int>>{
             {425, 360}, {426, 361}, {427, 362}, {428, 363}, {429, 363}, {430, 364}, {465, 390}}) {
        EXPECT_EQ(screen.get_pixel(x, y), 15) << x << "," << y;
    }
}

TEST(RasterScreenLine, AgreesWithTheStepwiseRuleOnAllShortLinesAndCutLines) {
    RasterScreen screen;
    for (int x1 = 0; x1 <= 6; ++x1)
        for (int y1 = 0; y1 <= 6; ++y1)
            for (int x2 = 0; x2 <= 6; ++x2)
                for (int y2 = 0; y2 <= 6; ++y2) {
                    screen.draw_line(at(100 + x1, 100 + y1), at(100 + x2, 100 + y2), 1);
                    Pixels drawn;
                    for (int y = 100; y <= 106; ++y)
                        for (int x = 100; x <= 106; ++x)
                            if (screen.get_pixel(x, y) == 1) drawn.insert({x, y});
                    ASSERT_EQ(drawn, reference_line(100 + x1, 100 + y1, 100 + x2, 100 + y2))
                        << x1 << "," << y1 << " to " << x2 << "," << y2;
                    // One screen serves all 7 * 7 * 7 * 7 = 2401 lines, so the block that is read
                    // back must be blanked after each. Otherwise pixels of earlier lines would be
                    // counted as part of the next.
                    screen.fill_box(at(100, 100), at(106, 106), 0);
                }
    // The ends lie off the screen, in the first case at both limits of the sixteen-bit range. The
    // visible part must be the one the uncut walk produces: moving an end to the screen edge and
    // starting the error term afresh there could put the steps in other columns.
    const std::vector<std::vector<int>> cut = {{-32768, -32768, 32767, 32767},
                                               {-1000, 300, 2000, 100},
                                               {320, -5000, 330, 5000},
                                               {-7, 479, 700, 470}};
    for (const auto& c : cut) {
        RasterScreen fresh;
        fresh.draw_line(at(c[0], c[1]), at(c[2], c[3]), 2);
        EXPECT_EQ(lit(fresh), reference_line(c[0], c[1], c[2], c[3])) << c[0] << "," << c[1];
    }
}

TEST(RasterScreenLine, LineWithoutFirstPointStartsAtThePen) {
    RasterScreen screen;
    screen.draw_line(at(420, 350), at(420, 450), -1);
    // The line begins at the pen, (420, 450), and includes it: the pixel drawn as 15 by the first
    // call must now read 3.
    screen.draw_line(at(620, 450), 3);
    EXPECT_EQ(screen.get_pixel(420, 450), 3);
    EXPECT_EQ(screen.get_pixel(620, 450), 3);
    EXPECT_EQ(screen.pen_position(), (PixelPosition{620, 450}));
}

struct Extent {
    int count = 0;
    // The defaults describe an empty extent, so a table row can write "nothing drawn" as {}.
    int left = 0, top = 0, right = -1, bottom = -1;
    friend bool operator==(const Extent&, const Extent&) = default;
};

std::ostream& operator<<(std::ostream& out, const Extent& e) {
    return out << e.count << " pixels in (" << e.left << "," << e.top << ")-(" << e.right << ","
               << e.bottom << ")";
}

Extent extent_of(const RasterScreen& screen) {
    // Left and top start at the screen size and right and bottom at -1, so the first pixel
    // replaces all four. With nothing lit these seeds would not equal a default Extent, which is
    // why the empty case returns one.
    Extent e{0, RasterScreen::width, RasterScreen::height, -1, -1};
    for (const auto& [x, y] : lit(screen)) {
        ++e.count;
        e.left = std::min(e.left, x);
        e.top = std::min(e.top, y);
        e.right = std::max(e.right, x);
        e.bottom = std::max(e.bottom, y);
    }
    return e.count ? e : Extent{};
}

TEST(RasterScreenBox, FillsAndOutlinesTheSpannedRectangle) {
    struct Row {
        std::string name;
        bool filled;
        Point a, b;
        Extent expected;
        PixelPosition pen;
    };
    // Corners of an outline count once, so 22 by 22 pixels give 4 * 21 = 84. The outline from
    // (-10,-10) to (3,3) keeps only its right and bottom sides, 4 + 4 - 1 = 7 pixels; no side is
    // drawn along the screen edge in place of those cut off. step(21, 21) counts from the first
    // corner and so means (430, 42).
    const std::vector<Row> rows = {
        {"fill", true, at(401, 0), at(416, 15), {256, 401, 0, 416, 15}, {416, 15}},
        {"fill swapped", true, at(416, 15), at(401, 0), {256, 401, 0, 416, 15}, {401, 0}},
        {"fill one pixel", true, at(5, 5), at(5, 5), {1, 5, 5, 5, 5}, {5, 5}},
        {"fill cut at the corner", true, at(-5, -5), at(2, 2), {9, 0, 0, 2, 2}, {2, 2}},
        {"fill cut at far edges",
         true,
         at(630, 470),
         at(9000, 9000),
         {100, 630, 470, 639, 479},
         {9000, 9000}},
        {"fill wholly off", true, at(641, 0), at(656, 15), {}, {656, 15}},
        {"fill above the top", true, at(0, -20), at(30, -1), {}, {30, -1}},
        {"outline relative", false, at(409, 21), step(21, 21), {84, 409, 21, 430, 42}, {430, 42}},
        {"outline swapped", false, at(430, 42), at(409, 21), {84, 409, 21, 430, 42}, {409, 21}},
        {"outline flat", false, at(10, 10), at(14, 10), {5, 10, 10, 14, 10}, {14, 10}},
        {"outline cut", false, at(-10, -10), at(3, 3), {7, 0, 0, 3, 3}, {3, 3}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RasterScreen screen;
        if (row.filled)
            screen.fill_box(row.a, row.b, 9);
        else
            screen.draw_box(row.a, row.b, 9);
        EXPECT_EQ(extent_of(screen), row.expected);
        EXPECT_EQ(screen.pen_position(), row.pen);
    }
}

// An Extent holds a count and bounds only, so this test checks where the pixels of the outline
// actually lie.
TEST(RasterScreenBox, OutlineLeavesTheInsideAlone) {
    RasterScreen screen;
    screen.draw_box(at(409, 21), step(21, 21), 15);
    for (int y = 21; y <= 42; ++y) {
        for (int x = 409; x <= 430; ++x) {
            const bool border = x == 409 || x == 430 || y == 21 || y == 42;
            ASSERT_EQ(screen.get_pixel(x, y), border ? 15 : 0) << x << "," << y;
        }
    }
}

TEST(RasterScreenPoints, RoundHalfToEvenAndAddOffsetsToThePen) {
    struct Row {
        std::string name;
        std::vector<Point> points;
        PixelPosition expected;
    };
    // Ties go to the even neighbour: 22.5 becomes 22 and 23.5 becomes 24. The value just below a
    // half guards against rounding by adding 0.5 in float, since 0.49999997f + 0.5f is already 1.
    // At the edge of the range -32768.5 is a tie too and comes back to -32768, which still fits.
    const std::vector<Row> rows = {
        {"half down to even", {at(22.5f, 2.5f)}, {22, 2}},
        {"half up to even", {at(23.5f, 3.5f)}, {24, 4}},
        {"nearest", {at(267.67f, 0.49f)}, {268, 0}},
        {"negative half", {at(-0.5f, -1.5f)}, {0, -2}},
        {"negative halves to even", {at(-2.5f, -3.5f)}, {-2, -4}},
        {"just below a half", {at(0.49999997f, 1.4999999f)}, {0, 1}},
        {"relative", {at(100, 100), step(-3, 7)}, {97, 107}},
        {"relative rounded", {at(100, 100), step(0.5f, 1.5f)}, {100, 102}},
        {"relative chain", {at(0, 0), step(5, 5), step(5, 5)}, {10, 10}},
        {"edge of range", {at(32767.4f, -32768.5f)}, {32767, -32768}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RasterScreen screen;
        for (const Point& p : row.points)
            screen.set_pixel(p, 4);
        EXPECT_EQ(screen.pen_position(), row.expected);
        const auto [x, y] = row.expected;
        // A negative position has no pixel to read, so those rows check the pen alone. In the
        // others the points of a row land on different pixels, which lets the lit count equal the
        // number of points.
        if (x >= 0 && x < 640 && y >= 0 && y < 480) {
            EXPECT_EQ(screen.get_pixel(x, y), 4);
            EXPECT_EQ(lit(screen).size(), row.points.size());
        }
    }
}

TEST(RasterScreenPoints, CoordinatesOutsideSixteenBitsOverflow) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Row {
        std::string name;
        std::function<void(RasterScreen&)> action;
    };
    // The limit applies after rounding and after adding the offset: 32767.5 rounds to 32768, 32000
    // + 800 is 32800, and a pen at -32768 cannot step to -32769. Values that are not finite count
    // as overflow as well.
    const std::vector<Row> rows = {
        {"x rounds past the top", [](RasterScreen& s) { s.set_pixel(at(32767.5f, 0), 1); }},
        {"y rounds past the bottom", [](RasterScreen& s) { s.set_pixel(at(0, -32769), 1); }},
        {"not a number", [nan](RasterScreen& s) { s.draw_line(at(0, 0), at(nan, 0), 1); }},
        {"infinity", [inf](RasterScreen& s) { s.fill_box(at(-inf, 0), at(1, 1), 1); }},
        {"huge circle centre", [](RasterScreen& s) { s.draw_circle(at(1e9f, 0), 1, 1); }},
        {"relative sum", [](RasterScreen& s) { s.draw_box(at(32000, 0), step(800, 0), 1); }},
        {"pen plus step",
         [](RasterScreen& s) {
             s.set_pixel(at(-32768, 0), 1);
             s.draw_line(step(-1, 0), 1);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RasterScreen screen;
        EXPECT_EQ(platform_error_of([&] { row.action(screen); }), overflow_error);
        // Points are checked before any drawing. The line from (0, 0) to a nan coordinate must
        // leave even its valid first point unlit.
        EXPECT_TRUE(lit(screen).empty());
    }
}

// A screen of scattered indices, so a fill that touches a pixel it should not shows.
RasterScreen scattered_screen() {
    RasterScreen screen;
    // 7 and 16 share no factor, so sixteen neighbouring pixels hold all sixteen indices. The row
    // term is needed because 640 * 7 is a multiple of 16: without it the rows would be identical,
    // and a write that landed one row off could pass unnoticed.
    for (int i = 0; i < RasterScreen::width * RasterScreen::height; ++i)
        screen.pixels()[i] = static_cast<std::uint8_t>((i * 7 + i / 640 * 3) % 16);
    return screen;
}

std::vector<std::uint8_t> copy_of(const RasterScreen& screen) {
    return {screen.pixels(), screen.pixels() + RasterScreen::width * RasterScreen::height};
}

TEST(RasterScreenBox, EveryNarrowAndWideFillTouchesItsRectangleAlone) {
    // Boxes up to nine pixels each way, in the middle, against the right edge and on the last
    // rows, where the narrow fills must not read or write past their rows.
    const std::vector<PixelPosition> origins = {{10, 10}, {633, 200}, {636, 472}, {0, 479}};
    for (const PixelPosition o : origins)
        for (int w = 1; w <= 9; ++w)
            for (int h = 1; h <= 9; ++h)
                for (const bool swapped : {false, true}) {
                    SCOPED_TRACE(::testing::Message() << "(" << o.x << "," << o.y << ") " << w
                                                      << " x " << h << (swapped ? " swapped" : ""));
                    RasterScreen screen = scattered_screen();
                    std::vector<std::uint8_t> want = copy_of(screen);
                    for (int y = o.y; y < o.y + h && y < RasterScreen::height; ++y)
                        for (int x = o.x; x < o.x + w && x < RasterScreen::width; ++x)
                            want[y * RasterScreen::width + x] = 5;
                    // The expected picture is cut by the loop bounds above, but the corners passed
                    // in are not. A 9 by 9 box at (633, 200) ends at (641, 208), and the pen must
                    // report that place although it is off the screen.
                    const PixelPosition a = o, b{o.x + w - 1, o.y + h - 1};
                    if (swapped)
                        screen.fill_box(b, a, 5);
                    else
                        screen.fill_box(a, b, 5);
                    ASSERT_EQ(copy_of(screen), want);
                    EXPECT_EQ(screen.pen_position(), swapped ? a : b);
                }
}

TEST(RasterScreenPixels, BlockWritesColumnsOfValuesAsSinglePixelsWould) {
    struct Row {
        std::string name;
        PixelPosition origin;
        int columns, rows;
    };
    const std::vector<Row> rows = {
        {"inside", {410, 22}, 5, 4},
        {"cut on every side", {-2, -3}, 700, 500},
        {"past the right edge", {637, 100}, 6, 3},
        {"wholly off", {640, 0}, 3, 3},
        {"one pixel", {0, 0}, 1, 1},
    };
    // Column-major values with a stride of 600, strays included, as the cell tables hold them.
    std::vector<std::int16_t> values(700 * 600);
    // The values run from -1 to 17, so -1, 16 and 17 test how colours outside 0 to 15 are treated.
    // Columns start 600 values apart; the largest block reads no further than index 699 * 600 +
    // 499, which lies inside the table.
    for (std::size_t k = 0; k < values.size(); ++k)
        values[k] = static_cast<std::int16_t>(k % 19 - 1);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RasterScreen by_block = scattered_screen(), by_pixel = scattered_screen();
        by_block.set_pixel_block(row.origin, row.columns, row.rows, values.data(), 600);
        // Columns form the outer loop so that the last single pixel is the bottom right one of the
        // block. That is where set_pixel_block must leave the pen too, even off the screen: (697,
        // 496) for the block of 700 by 500 at (-2, -3).
        for (int i = 0; i < row.columns; ++i)
            for (int j = 0; j < row.rows; ++j)
                by_pixel.set_pixel(at(row.origin.x + i, row.origin.y + j), values[i * 600 + j]);
        EXPECT_EQ(copy_of(by_block), copy_of(by_pixel));
        EXPECT_EQ(by_block.pen_position(), by_pixel.pen_position());
    }
}

TEST(RasterScreenPixels, ColoursAndReadsOffTheScreen) {
    struct Row {
        int colour;
        int drawn;
    };
    for (const Row& row :
         std::vector<Row>{{0, 0}, {3, 3}, {15, 15}, {-1, 15}, {16, 15}, {-9, 15}}) {
        RasterScreen screen;
        // The background of 8 makes the row for colour 0 meaningful, because on a black screen
        // drawing 0 would look the same as drawing nothing.
        screen.fill_box(at(0, 0), at(639, 479), 8);
        screen.set_pixel(at(10, 10), row.colour);
        EXPECT_EQ(screen.get_pixel(10, 10), row.drawn) << "colour " << row.colour;
    }
    RasterScreen screen;
    screen.fill_box(at(0, 0), at(639, 479), 6);
    screen.set_pixel(at(1, 2), 1);
    // Reading off the screen gives -1, a value no drawn colour can have, and raises no error.
    // Reading also leaves the pen alone: it must still be at (1, 2) after all these calls.
    for (const auto& [x, y] :
         std::vector<std::pair<int, int>>{{640, 0}, {-1, 5}, {0, 480}, {0, -1}, {99999, 99999}}) {
        EXPECT_EQ(screen.get_pixel(x, y), -1) << x << "," << y;
    }
    EXPECT_EQ(screen.get_pixel(639, 479), 6);
    EXPECT_EQ(screen.get_pixel(0, 0), 6);
    EXPECT_EQ(screen.pen_position(), (PixelPosition{1, 2}));
}

TEST(RasterScreenCircle, PlotsTheMidpointRule) {
    struct Row {
        float radius;
        Pixels offsets;
    };
    const Pixels r2 = {{0, 2},  {0, -2},  {2, 0}, {-2, 0}, {1, 2},  {-1, 2},
                       {1, -2}, {-1, -2}, {2, 1}, {-2, 1}, {2, -1}, {-2, -1}};
    // The radius is rounded as coordinates are, half to even, so 2.5 draws the circle of radius 2.
    // A radius of -0.4 becomes 0, which is allowed and draws the centre alone.
    const std::vector<Row> rows = {
        {0, {{0, 0}}},
        {-0.4f, {{0, 0}}},
        {1, {{1, 0}, {-1, 0}, {0, 1}, {0, -1}}},
        {2, r2},
        {2.5f, r2},
        {3,
         {{0, 3},
          {0, -3},
          {3, 0},
          {-3, 0},
          {1, 3},
          {-1, 3},
          {1, -3},
          {-1, -3},
          {3, 1},
          {-3, 1},
          {3, -1},
          {-3, -1},
          {2, 2},
          {-2, 2},
          {2, -2},
          {-2, -2}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.radius);
        RasterScreen screen;
        screen.draw_circle(at(50, 60), row.radius, 2);
        EXPECT_EQ(lit(screen), shifted(row.offsets, 50, 60));
        EXPECT_EQ(screen.pen_position(), (PixelPosition{50, 60}));
    }
}

TEST(RasterScreenCircle, SkipsOffScreenPointsAndRefusesBadRadii) {
    RasterScreen screen;
    // Of the sixteen points of this circle only the five with no negative coordinate are on the
    // screen. The next circle passes around the whole screen and must add none, so the count stays
    // at 5.
    screen.draw_circle(at(0, 0), 3, 1);
    EXPECT_EQ(lit(screen), (Pixels{{0, 3}, {3, 0}, {1, 3}, {3, 1}, {2, 2}}));
    screen.draw_circle(at(320, 240), 30000, 1); // wholly around the screen
    EXPECT_EQ(lit(screen).size(), 5u);
    RasterScreen large;
    large.draw_circle(at(320, 240), 200, 1);
    const Extent e = extent_of(large);
    EXPECT_EQ((std::vector<int>{e.left, e.top, e.right, e.bottom}),
              (std::vector<int>{120, 40, 520, 440}));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The sign is judged after rounding: -0.6 becomes -1 and is refused, while -0.4 passed in the
    // test above. A radius beyond the sixteen-bit range, or one that is not a number, overflows in
    // the way a coordinate does.
    for (const auto& [radius, error] :
         std::vector<std::pair<float, int>>{{-0.6f, illegal_function_call},
                                            {-1, illegal_function_call},
                                            {40000, overflow_error},
                                            {nan, overflow_error}}) {
        RasterScreen s;
        // A copy, as clang 14 captures no structured binding.
        EXPECT_EQ(platform_error_of([&, radius = radius] { s.draw_circle(at(10, 10), radius, 1); }),
                  error)
            << radius;
        EXPECT_TRUE(lit(s).empty());
    }
}

// The fill rule done the slow and obvious way: breadth first over the whole screen.
Pixels reference_region(const RasterScreen& screen, int sx, int sy, int border) {
    Pixels seen;
    // A start on the border or off the screen, where get_pixel gives -1, has an empty region.
    if (screen.get_pixel(sx, sy) == border || screen.get_pixel(sx, sy) < 0) return seen;
    std::vector<std::pair<int, int>> queue{{sx, sy}};
    seen.insert({sx, sy});
    for (std::size_t i = 0; i < queue.size(); ++i) {
        // The pair is copied and the queue walked by index because push_back below may move the
        // elements, which would leave references and iterators dangling.
        const auto [x, y] = queue[i];
        for (const auto& [nx, ny] : {std::pair{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}}) {
            const int v = screen.get_pixel(nx, ny);
            // Inserting into seen at the moment of queueing lets a pixel enter the queue once
            // only. The test for v >= 0 stops the search at the screen edge. The fill colour plays
            // no part, so pixels that already have it are crossed like others.
            if (v >= 0 && v != border && seen.insert({nx, ny}).second) queue.push_back({nx, ny});
        }
    }
    return seen;
}

TEST(RasterScreenRegion, DiagonalStaircaseHoldsTheFill) {
    RasterScreen screen;
    // A diamond outline: every step is diagonal, so only 4-connection keeps the fill inside.
    for (int dy = -3; dy <= 3; ++dy) {
        const int dx = 3 - std::abs(dy);
        screen.set_pixel(at(50 + dx, 50 + dy), 4);
        screen.set_pixel(at(50 - dx, 50 + dy), 4);
    }
    // Fill and border are the same index, so painted pixels look like border while the fill is
    // still running; it must nevertheless reach the whole inside.
    screen.paint_region(at(50, 50), 4, 4);
    Pixels expected;
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx)
            if (std::abs(dx) + std::abs(dy) <= 3) expected.insert({50 + dx, 50 + dy});
    EXPECT_EQ(lit(screen), expected);
    EXPECT_EQ(screen.pen_position(), (PixelPosition{50, 50}));
}

TEST(RasterScreenRegion, StartOnBorderOrOffScreenDoesNothing) {
    struct Row {
        std::string name;
        Point start;
        PixelPosition pen;
    };
    for (const Row& row : std::vector<Row>{{"on the border", at(20, 10), {20, 10}},
                                           {"left of the screen", at(-1, 10), {-1, 10}},
                                           {"below the screen", at(10, 480), {10, 480}}}) {
        SCOPED_TRACE(row.name);
        RasterScreen screen;
        screen.draw_box(at(0, 0), at(20, 20), 6);
        const Pixels before = lit(screen);
        const auto changes = screen.changes();
        screen.paint_region(row.start, 6, 6);
        EXPECT_EQ(lit(screen), before);
        EXPECT_EQ(screen.changes(), changes);
        // The pen moves to the start point even when nothing is painted and the change counter
        // stands still.
        EXPECT_EQ(screen.pen_position(), row.pen);
    }
}

TEST(RasterScreenRegion, MatchesBreadthFirstFillOnAScatteredScreen) {
    struct Row {
        std::string name;
        int fill, border;
    };
    for (const Row& row : std::vector<Row>{{"fill as border", 5, 5}, {"fill differs", 2, 5}}) {
        SCOPED_TRACE(row.name);
        RasterScreen screen;
        // A fixed seed gives the same picture on each run, so a failure can be repeated.
        std::uint32_t seed = 12345;
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 160; ++x) {
                seed = seed * 1103515245u + 12345u;
                // The upper bits are taken because the low bits of a generator of this kind repeat
                // after a few steps. Of the hundred values 30 give the border, 10 the other fill
                // colour and 5 a third index; the rest leave the pixel black.
                const int r = (seed >> 16) % 100;
                if (r < 30)
                    screen.set_pixel(at(x, y), 5);
                else if (r < 40)
                    screen.set_pixel(at(x, y), 2);
                else if (r < 45)
                    screen.set_pixel(at(x, y), 9);
            }
        // The top and left sides of this box fall off the screen, so there the screen edge itself
        // must hold the fill. The right and bottom sides close off the 160 by 120 corner, or the
        // fill would run out over the black remainder.
        screen.draw_box(at(-1, -1), at(160, 120), 5);
        RasterScreen before = screen;
        // The region must be worked out before painting, since the fill changes the very pixels
        // the search looks at.
        const Pixels region = reference_region(screen, 80, 60, row.border);
        // Guards the test itself: had the start been on a border pixel or in a small pocket, the
        // comparison below would prove little. The corner holds 19200 pixels in all.
        ASSERT_GT(region.size(), 5000u);
        screen.paint_region(at(80, 60), row.fill, row.border);
        for (int y = 0; y < RasterScreen::height; ++y)
            for (int x = 0; x < RasterScreen::width; ++x) {
                const int want = region.count({x, y}) ? row.fill : before.get_pixel(x, y);
                ASSERT_EQ(screen.get_pixel(x, y), want) << x << "," << y;
            }
    }
}

TEST(RasterScreenRegion, FillsAWholeBoxAndCrossesPixelsOfTheFillColour) {
    RasterScreen screen;
    screen.draw_box(at(0, 0), at(101, 101), 3);
    screen.paint_region(at(50, 50), 3, 3);
    // The side has 102 pixels, so 404 of border and 100 * 100 painted inside make 102 * 102.
    EXPECT_EQ(extent_of(screen), (Extent{102 * 102, 0, 0, 101, 101}));

    RasterScreen wall;
    // The wall has the fill colour but not the border index, so it must not hold the fill back,
    // and the screen ends up lit from edge to edge.
    wall.draw_line(at(5, 0), at(5, 479), 2);
    wall.paint_region(at(0, 0), 2, 4);
    EXPECT_EQ(lit(wall).size(), 640u * 480u);
}

TEST(RasterScreenImage, StampOrsTheCapturedIndices) {
    struct Row {
        int image, background, expected;
    };
    // The result is a bitwise or, so image 1 on background 6 gives 7 and an image of 0 lets the
    // background through.
    for (const Row& row :
         std::vector<Row>{{15, 5, 15}, {0, 5, 5}, {1, 6, 7}, {0, 0, 0}, {9, 0, 9}}) {
        RasterScreen screen;
        screen.fill_box(at(10, 10), at(19, 14), row.image);
        ImageBuffer buffer;
        // The corners are given in reverse: the picture is the same, but the pen goes to the
        // second one, (10, 10).
        screen.capture_image(at(19, 14), at(10, 10), buffer);
        EXPECT_EQ(screen.pen_position(), (PixelPosition{10, 10}));
        screen.fill_box(at(100, 100), at(109, 104), row.background);
        screen.stamp_image(at(100, 100), buffer);
        EXPECT_EQ(screen.pen_position(), (PixelPosition{100, 100}));
        EXPECT_EQ(screen.get_pixel(100, 100), row.expected)
            << row.image << " on " << row.background;
        EXPECT_EQ(screen.get_pixel(109, 104), row.expected)
            << row.image << " on " << row.background;
        // The image is 10 by 5 pixels, so stamped at (100, 100) it ends at (109, 104). These two
        // pixels are the first ones beyond it to the right and below.
        EXPECT_EQ(screen.get_pixel(110, 104), 0);
        EXPECT_EQ(screen.get_pixel(109, 105), 0);
    }
}

TEST(RasterScreenImage, RoundTripReproducesThePicture) {
    RasterScreen screen;
    screen.draw_circle(at(30, 30), 12, 11);
    screen.draw_line(at(18, 18), at(42, 40), 3);
    screen.set_pixel(at(18, 42), 1);
    ImageBuffer buffer;
    screen.capture_image(at(18, 18), step(24, 24), buffer);
    EXPECT_EQ(buffer.width, 25);
    EXPECT_EQ(buffer.height, 25);
    RasterScreen copy;
    // On a black screen the or leaves the captured indices as they are, so stamping amounts to a
    // copy.
    copy.stamp_image(at(18, 18), buffer);
    EXPECT_EQ(lit(copy), lit(screen));
    RasterScreen moved;
    // 615 + 24 = 639 and 455 + 24 = 479, so the 25 by 25 picture just fits into the corner. It was
    // taken at (18, 18), hence the shift by 597 and 437.
    moved.stamp_image(at(615, 455), buffer);
    EXPECT_EQ(lit(moved), shifted(lit(screen), 597, 437));
}

TEST(RasterScreenImage, CaptureHoldsZeroWherePastTheScreen) {
    const RasterScreen screen = scattered_screen();
    for (const auto& [a, b] : std::vector<std::pair<Point, Point>>{{at(630, 470), at(645, 479)},
                                                                   {at(-6, -3), at(9, 12)}}) {
        RasterScreen copy = screen;
        ImageBuffer buffer;
        copy.capture_image(a, b, buffer);
        // Reading the corners from the points directly works because both are absolute; a relative
        // one would first need the pen.
        const int left = static_cast<int>(std::min(a.x, b.x));
        const int top = static_cast<int>(std::min(a.y, b.y));
        for (int y = 0; y < buffer.height; ++y)
            for (int x = 0; x < buffer.width; ++x) {
                const int on_screen = screen.get_pixel(left + x, top + y);
                // Positions past the screen, for which get_pixel gives -1, are held as 0, so a
                // later stamp adds nothing there. Rows follow one another with a stride of the
                // image width.
                ASSERT_EQ(buffer.pixels[static_cast<std::size_t>(y) * buffer.width + x],
                          on_screen < 0 ? 0 : on_screen)
                    << x << "," << y;
            }
    }
}

TEST(RasterScreenImage, SizeRuleAndPlacementLimits) {
    struct Capture {
        std::string name;
        Point a, b;
        int capacity;
        int error;
    };
    // Both corners belong to the image, so (0,0) to (200,16) is 201 by 17 pixels and needs exactly
    // 1772 bytes. The last case spans 65536 pixels each way; their product is 2^32, which a 32-bit
    // size would wrap to zero and so wrongly accept.
    const std::vector<Capture> captures = {
        {"largest label", at(0, 0), at(200, 16), 2002, 0},
        {"exactly the size", at(0, 0), at(200, 16), 1772, 0},
        {"one byte short", at(0, 0), at(200, 16), 1771, illegal_function_call},
        {"whole screen", at(0, 0), at(639, 479), 2002, illegal_function_call},
        {"whole coordinate range", at(-32768, -32768), at(32767, 32767), 2002,
         illegal_function_call},
    };
    for (const Capture& c : captures) {
        SCOPED_TRACE(c.name);
        RasterScreen screen;
        ImageBuffer buffer;
        buffer.capacity_bytes = c.capacity;
        EXPECT_EQ(platform_error_of([&] { screen.capture_image(c.a, c.b, buffer); }), c.error);
    }

    RasterScreen screen;
    screen.fill_box(at(0, 0), at(9, 4), 12);
    ImageBuffer ten_by_five;
    screen.capture_image(at(0, 0), at(9, 4), ten_by_five);
    struct Stamp {
        int x, y, error;
    };
    // An image may touch the far edges but not cross them: 630 + 10 = 640 and 475 + 5 = 480 still
    // fit, and one more pixel either way is refused. Stamping is never clipped, so the target
    // shows either all 50 pixels or none.
    for (const Stamp& s : std::vector<Stamp>{{630, 475, 0},
                                             {631, 0, illegal_function_call},
                                             {0, 476, illegal_function_call},
                                             {-1, 0, illegal_function_call},
                                             {32767, 32767, illegal_function_call}}) {
        RasterScreen target;
        EXPECT_EQ(platform_error_of([&] { target.stamp_image(at(s.x, s.y), ten_by_five); }),
                  s.error)
            << s.x << "," << s.y;
        EXPECT_EQ(lit(target).size(), s.error ? 0u : 50u) << s.x << "," << s.y;
    }
    // An image that was never captured is empty, and stamping it is no error even at a place off
    // the screen.
    ImageBuffer never_captured;
    EXPECT_EQ(platform_error_of([&] { screen.stamp_image(at(700, 700), never_captured); }), 0);
    // Here the buffer claims 4 by 4 pixels but holds none. The size must be checked against the
    // stored pixels, or the stamp would read past their end.
    ImageBuffer inconsistent;
    inconsistent.width = 4;
    inconsistent.height = 4;
    EXPECT_EQ(platform_error_of([&] { screen.stamp_image(at(0, 0), inconsistent); }),
              illegal_function_call);
}

TEST(RasterScreenPalette, SetsEntriesAndRefusesValuesOutOfRange) {
    RasterScreen screen;
    // A value packs blue * 65536 + green * 256 + red with parts from 0 to 63, so 4144959 = 63 *
    // 65793 is white. The third call shows the order: red 3, green 2, blue 1.
    screen.set_palette_entry(3, 4144959);
    EXPECT_EQ(screen.palette(3), (Rgb6{63, 63, 63}));
    // -1 is accepted and keeps the entry as it is; other negative values are refused, as the last
    // row below shows with -2.
    screen.set_palette_entry(3, -1);
    EXPECT_EQ(screen.palette(3), (Rgb6{63, 63, 63}));
    screen.set_palette_entry(0, 65536 * 1 + 256 * 2 + 3);
    EXPECT_EQ(screen.palette(0), (Rgb6{3, 2, 1}));
    struct Row {
        std::string name;
        int index;
        std::int32_t value;
    };
    for (const Row& row : std::vector<Row>{{"index 16", 16, 0},
                                           {"index -1", -1, 0},
                                           {"red 64", 1, 64},
                                           {"green 64", 1, 64 * 256},
                                           {"blue 64", 1, 64 * 65536},
                                           {"top byte", 1, 1 << 24},
                                           {"negative", 1, -2}}) {
        SCOPED_TRACE(row.name);
        // The whole palette is compared, so a refused call must not alter any entry, not even the
        // parts of the value that were in range.
        const auto before = screen.palette();
        EXPECT_EQ(platform_error_of([&] { screen.set_palette_entry(row.index, row.value); }),
                  illegal_function_call);
        EXPECT_EQ(screen.palette(), before);
    }
}

TEST(RasterScreenState, ClearKeepsThePaletteAndInitRestoresIt) {
    RasterScreen screen;
    const Rgb6 mode_colour = screen.palette(3);
    screen.set_palette_entry(3, 4144959);
    screen.fill_box(at(0, 0), at(5, 5), 3);
    screen.cursor_row = 7;
    // Clearing blanks the pixels, puts the pen at the centre and the text cursor back in row 1,
    // but keeps the palette. Only screen_init below brings back the starting colours.
    screen.screen_clear();
    EXPECT_TRUE(lit(screen).empty());
    EXPECT_EQ(screen.palette(3), (Rgb6{63, 63, 63}));
    EXPECT_EQ(screen.pen_position(), (PixelPosition{320, 240}));
    EXPECT_EQ(screen.cursor_row, 1);
    screen.screen_init();
    EXPECT_EQ(screen.palette(3), mode_colour);
    EXPECT_EQ(screen.palette(3), (Rgb6{0, 42, 42}));
}

TEST(RasterScreenState, EachDrawingCallCountsOneChangeWhenItChangesSomething) {
    struct Row {
        std::string name;
        std::function<void(RasterScreen&)> action;
        std::uint64_t counted;
    };
    ImageBuffer image;
    {
        RasterScreen source;
        source.fill_box(at(0, 0), at(3, 3), 1);
        source.capture_image(at(0, 0), at(3, 3), image);
    }
    // The counter moves by one per call, however many pixels change, and not at all when the
    // picture stays the same. Filling with 0 on a new black screen therefore counts nothing, and
    // neither does capturing, which only reads.
    const std::vector<Row> rows = {
        {"fill", [](RasterScreen& s) { s.fill_box(at(0, 0), at(99, 99), 2); }, 1},
        {"line", [](RasterScreen& s) { s.draw_line(at(0, 0), at(300, 200), 2); }, 1},
        {"box", [](RasterScreen& s) { s.draw_box(at(0, 0), at(300, 200), 2); }, 1},
        {"circle", [](RasterScreen& s) { s.draw_circle(at(100, 100), 50, 2); }, 1},
        {"region", [](RasterScreen& s) { s.paint_region(at(1, 1), 2, 2); }, 1},
        {"stamp", [&image](RasterScreen& s) { s.stamp_image(at(0, 0), image); }, 1},
        {"palette", [](RasterScreen& s) { s.set_palette_entry(4, 0); }, 1},
        {"off screen", [](RasterScreen& s) { s.fill_box(at(641, 0), at(656, 15), 2); }, 0},
        {"same colour again", [](RasterScreen& s) { s.fill_box(at(0, 0), at(9, 9), 0); }, 0},
        {"capture",
         [](RasterScreen& s) {
             ImageBuffer b;
             s.capture_image(at(0, 0), at(9, 9), b);
         },
         0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RasterScreen screen;
        // Taking the difference keeps the test independent of whatever count a new screen starts
        // with.
        const auto before = screen.changes();
        row.action(screen);
        EXPECT_EQ(screen.changes() - before, row.counted);
    }
}

// The tiles whose change count passed `since`, as (column, row).
Pixels tiles_changed_since(const RasterScreen& screen, std::uint64_t since) {
    Pixels tiles;
    // The comparison is strict: a caller remembers changes() and later finds only tiles touched
    // after that moment, not those of the change it has already seen.
    for (int row = 0; row < RasterScreen::tile_rows; ++row)
        for (int column = 0; column < RasterScreen::tile_columns; ++column)
            if (screen.tile_changed_at(column, row) > since) tiles.insert({column, row});
    return tiles;
}

Pixels all_tiles() {
    Pixels tiles;
    for (int row = 0; row < RasterScreen::tile_rows; ++row)
        for (int column = 0; column < RasterScreen::tile_columns; ++column)
            tiles.insert({column, row});
    return tiles;
}

TEST(RasterScreenState, ChangesMarkTheTilesTheyTouch) {
    struct Row {
        std::string name;
        std::function<void(RasterScreen&)> action;
        Pixels tiles;
    };
    // Tiles are 16 pixels square, so a coordinate divided by 16 gives the tile: pixel (639, 479)
    // is in (39, 29), and the block at x 47 and 48 straddles columns 2 and 3. Rectangles are cut
    // to the screen first. A palette change marks all tiles, since it can alter the look of any
    // pixel.
    const std::vector<Row> rows = {
        {"cell inside a tile",
         [](RasterScreen& s) { s.fill_box(at(17, 17), at(19, 19), 3); },
         {{1, 1}}},
        {"box over four tiles",
         [](RasterScreen& s) { s.fill_box(at(15, 31), at(16, 32), 3); },
         {{0, 1}, {1, 1}, {0, 2}, {1, 2}}},
        {"pixel", [](RasterScreen& s) { s.set_pixel(at(639, 479), 3); }, {{39, 29}}},
        {"block",
         [](RasterScreen& s) {
             const std::int16_t v[2] = {3, 3};
             s.set_pixel_block({47, 20}, 2, 1, v, 1);
         },
         {{2, 1}, {3, 1}}},
        {"vertical line",
         [](RasterScreen& s) { s.draw_line(at(20, 0), at(20, 40), 3); },
         {{1, 0}, {1, 1}, {1, 2}}},
        {"line cut at the edge",
         [](RasterScreen& s) { s.draw_line(at(-50, 5), at(5, 5), 3); },
         {{0, 0}}},
        {"text written directly", [](RasterScreen& s) { s.note_change(); }, all_tiles()},
        {"rectangle written directly",
         [](RasterScreen& s) { s.note_change(630, -5, 700, 20); },
         {{39, 0}, {39, 1}}},
        {"rectangle off the screen", [](RasterScreen& s) { s.note_change(640, 0, 650, 9); }, {}},
        {"palette", [](RasterScreen& s) { s.set_palette_entry(2, 0); }, all_tiles()},
        {"unchanged fill", [](RasterScreen& s) { s.fill_box(at(200, 0), at(400, 200), 0); }, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RasterScreen screen;
        // An earlier change in tile (6, 6) must not be reported, because it happened before the
        // count was taken.
        screen.fill_box(at(100, 100), at(101, 101), 1);
        const std::uint64_t before = screen.changes();
        row.action(screen);
        EXPECT_EQ(tiles_changed_since(screen, before), row.tiles);
    }
}

} // namespace
} // namespace cellpaint
