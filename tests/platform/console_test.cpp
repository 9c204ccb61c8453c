#include "platform/console.h"

#include <gtest/gtest.h>

#include <limits>

#include "support/platform_error.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <functional>
#include <map>
#include <vector>

#include "host/scripted/scripted_host.h"
#include "platform/errors.h"
#include "platform/font_8x16.h"
#include "platform/raster_screen.h"

namespace cellpaint {
namespace {

using testing::platform_error_of;
using Keys = std::vector<Key>;

Keys text(std::string_view characters) {
    Keys keys;
    for (char c : characters)
        keys.push_back(Key{static_cast<std::uint8_t>(c), 0});
    return keys;
}
Keys ext(std::uint8_t scan, int times = 1) {
    return Keys(times, Key{0, scan});
}
Keys ctrl(char letter) {
    return {Key{static_cast<std::uint8_t>(letter & 0x1F), 0}};
}
Keys operator+(Keys a, const Keys& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

constexpr std::uint8_t left = 75, right = 77, home = 71, ins = 82, del = 83, up = 72,
                       ctrl_end = 117, f1 = 59;
constexpr int beep_hertz = 880;

// The text a row of pixels shows, read back through the font; cells that hold no glyph in
// colours 0 and 15 read as '\1'. Trailing blanks are dropped.
std::string shown_row(const std::uint8_t* pixels, int row) {
    static const std::map<Glyph, char> by_shape = [] {
        std::map<Glyph, char> shapes;
        for (int code = 32; code <= 126; ++code)
            shapes.emplace(glyph_for(static_cast<std::uint8_t>(code)), static_cast<char>(code));
        return shapes;
    }();
    std::string line;
    for (int column = 1; column <= 80; ++column) {
        Glyph shape{};
        bool glyph_colours = true;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 8; ++x) {
                const int pixel = pixels[((row - 1) * 16 + y) * 640 + (column - 1) * 8 + x];
                if (pixel == 15) shape[y] |= 0x80 >> x;
                glyph_colours = glyph_colours && (pixel == 0 || pixel == 15);
            }
        auto found = by_shape.find(shape);
        line += glyph_colours && found != by_shape.end() ? found->second : '\1';
    }
    return line.substr(0, line.find_last_not_of(' ') + 1);
}
std::string shown_row(const RasterScreen& screen, int row) {
    return shown_row(screen.pixels(), row);
}
std::string shown_row(const Frame& frame, int row) {
    return shown_row(frame.pixels.data(), row);
}

// Keeps every edit cursor the console shows, so a test can see where it stood while typing.
class RecordingHost : public ScriptedHost {
  public:
    struct Shown {
        int row, column;
        bool insert;
        double time;
    };
    void show_edit_cursor(int row, int column, bool insert) override {
        ScriptedHost::show_edit_cursor(row, column, insert);
        shown.push_back({row, column, insert, now()});
    }
    std::vector<Shown> shown;
};

struct ConsoleTest : ::testing::Test {
    RasterScreen screen;
    RecordingHost host;
    Console console{host, screen};

    ConsoleTest() { host.attach_screen(&screen); }

    void script(const Keys& keys) {
        for (Key key : keys)
            host.key(key);
    }

    std::string row_text(int row) const { return shown_row(screen, row); }
    // Columns 1..50 of a row, trailing blanks dropped.
    static std::string left_part(const std::string& row) {
        const std::string part = row.substr(0, 50);
        return part.substr(0, part.find_last_not_of(' ') + 1);
    }

    int beeps() const {
        int count = 0;
        for (const ToneRecord& tone : host.tones())
            count += tone.hertz == beep_hertz;
        return count;
    }

    // Runs `body`, which must leave the program; returns the exit status.
    static int ending_status(const std::function<void()>& body) {
        try {
            body();
        } catch (const ProgramEnd& end) {
            return end.status;
        }
        ADD_FAILURE() << "the program did not end";
        return -1;
    }

    // Each text row filled with its own colour, to see where scrolling takes it.
    void paint_rows() {
        for (int row = 1; row <= 30; ++row)
            std::memset(screen.pixels() + (row - 1) * 16 * 640, row % 14 + 1, 16 * 640);
    }
    int row_colour(int row) const { return screen.get_pixel(3, (row - 1) * 16 + 5); }
};

// --- Output ---

TEST_F(ConsoleTest, CharacterFillsItsCellWithGlyphAndBackground) {
    std::memset(screen.pixels(), 7, 640 * 480);
    console.set_cursor(2, 3);
    const auto before = screen.changes();
    console.print_text("A");
    EXPECT_EQ(screen.changes(), before + 1);
    const Glyph& glyph = glyph_for('A');
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(screen.get_pixel(16 + x, 16 + y), (glyph[y] & (0x80 >> x)) ? 15 : 0)
                << x << "," << y;
    EXPECT_EQ(screen.get_pixel(15, 16), 7);
    EXPECT_EQ(screen.get_pixel(24, 16), 7);
    EXPECT_EQ(screen.get_pixel(16, 15), 7);
    EXPECT_EQ(screen.get_pixel(16, 32), 7);
    EXPECT_EQ(screen.cursor_column, 4);
}

TEST_F(ConsoleTest, EveryCodePageCharacterHasItsOwnGlyph) {
    // Code 0 is never a character; it keeps the visible placeholder.
    const Glyph& box = glyph_for(0);
    EXPECT_NE(box, Glyph{});
    std::map<Glyph, int> first_code;
    for (int code = 1; code <= 254; ++code) {
        const Glyph& glyph = glyph_for(static_cast<std::uint8_t>(code));
        EXPECT_NE(glyph, box) << code;
        const auto [seen, fresh] = first_code.emplace(glyph, code);
        EXPECT_TRUE(fresh) << code << " looks like " << seen->second;
    }
    EXPECT_EQ(glyph_for(' '), Glyph{});
    EXPECT_EQ(glyph_for(255), Glyph{}) << "the no-break space is blank";

    // Line and block characters fill their cell to its edges, so neighbours join up.
    const Glyph& horizontal = glyph_for(0xC4);
    EXPECT_EQ(std::count(horizontal.begin(), horizontal.end(), 0xFF), 1);
    EXPECT_EQ(std::count(horizontal.begin(), horizontal.end(), 0x00), 15);
    const Glyph& vertical = glyph_for(0xB3);
    EXPECT_EQ(std::count(vertical.begin(), vertical.end(), vertical[0]), 16);
    EXPECT_EQ(std::popcount(vertical[0]), 1);
    Glyph full;
    full.fill(0xFF);
    EXPECT_EQ(glyph_for(0xDB), full);
}

TEST_F(ConsoleTest, NumberForms) {
    struct Case {
        std::int16_t value;
        std::string shown;
    };
    const std::vector<Case> cases{
        {7, " 7"}, {-12, "-12"}, {0, " 0"}, {32767, " 32767"}, {-32768, "-32768"}};
    for (const Case& c : cases) {
        console.set_cursor(5, 1);
        console.print_spaces(79);
        console.set_cursor(5, 1);
        console.print_int(c.value);
        EXPECT_EQ(row_text(5), c.shown) << c.value;
        // Every form ends with a blank.
        EXPECT_EQ(screen.cursor_column, static_cast<int>(c.shown.size()) + 2) << c.value;
    }
}

TEST_F(ConsoleTest, PrintZones) {
    for (std::int16_t value : {1, 2, 3, 4})
        console.print_int_zone(value);
    EXPECT_EQ(row_text(1), " 1" + std::string(12, ' ') + " 2" + std::string(12, ' ') + " 3" +
                               std::string(12, ' ') + " 4");
    EXPECT_EQ(screen.cursor_column, 57);
    // From column 57 the next zone would be 71: a line end instead.
    console.print_int_zone(5);
    EXPECT_EQ(screen.cursor_row, 2);
    EXPECT_EQ(screen.cursor_column, 1);
    // A number ending on a zone start moves on to the following one.
    console.set_cursor(3, 12);
    console.print_int_zone(1);
    EXPECT_EQ(screen.cursor_column, 29);
}

TEST_F(ConsoleTest, ItemFittingAndRowEnd) {
    struct Case {
        const char* name;
        int column;
        std::string item;
        int row_after, column_after;
    };
    const std::vector<Case> cases{
        {"fits exactly", 77, "abcd", 10, 81},
        {"one too long", 78, "abcd", 11, 5},
        {"column 1 never breaks first", 1, std::string(85, 'x'), 11, 6},
        {"empty item", 80, "", 10, 80},
    };
    for (const Case& c : cases) {
        console.set_cursor(10, c.column);
        console.print_text(c.item);
        EXPECT_EQ(screen.cursor_row, c.row_after) << c.name;
        EXPECT_EQ(screen.cursor_column, c.column_after) << c.name;
    }
    // Past column 80 the next character makes the line end before it is drawn.
    EXPECT_EQ(row_text(10), std::string(80, 'x'));
    EXPECT_EQ(row_text(11), "xxxxx");
}

TEST_F(ConsoleTest, EveryPrintFitsItsItemBeforePrinting) {
    struct Case {
        const char* name;
        std::function<void(Console&)> print;
        int row_after, column_after;
    };
    // Each starts at row 10, column 78, with three columns left.
    const std::vector<Case> cases{
        {"print_int of a four-character form", [](Console& c) { c.print_int(-12); }, 11, 5},
        {"print_int that fits", [](Console& c) { c.print_int(7); }, 10, 81},
        {"print_int_zone", [](Console& c) { c.print_int_zone(-12); }, 11, 15},
        {"print_line", [](Console& c) { c.print_line("abcd"); }, 12, 1},
    };
    for (const Case& c : cases) {
        console.set_cursor(10, 78);
        c.print(console);
        EXPECT_EQ(screen.cursor_row, c.row_after) << c.name;
        EXPECT_EQ(screen.cursor_column, c.column_after) << c.name;
    }
}

TEST_F(ConsoleTest, PrintLineEndsTheLine) {
    console.set_cursor(4, 3);
    console.print_line("ab");
    EXPECT_EQ(row_text(4), "  ab");
    EXPECT_EQ(screen.cursor_row, 5);
    EXPECT_EQ(screen.cursor_column, 1);
}

// The line end after a printed line.
TEST_F(ConsoleTest, LineEndScrollsRowsOneTo29OnRows29And30) {
    for (int from : {29, 30}) {
        paint_rows();
        console.set_cursor(from, 40);
        const auto before = screen.changes();
        console.print_line("");
        EXPECT_EQ(screen.changes(), before + 1);
        for (int row = 1; row <= 28; ++row)
            ASSERT_EQ(row_colour(row), (row + 1) % 14 + 1) << "from " << from << " row " << row;
        for (int y = 448; y < 464; ++y)
            for (int x = 0; x < 640; ++x)
                ASSERT_EQ(screen.get_pixel(x, y), 0) << x << "," << y;
        EXPECT_EQ(row_colour(30), 30 % 14 + 1) << from;
        EXPECT_EQ(screen.get_pixel(639, 479), 30 % 14 + 1) << from;
        EXPECT_EQ(screen.cursor_row, 29);
        EXPECT_EQ(screen.cursor_column, 1);
    }
    paint_rows();
    console.set_cursor(28, 5);
    console.print_line("");
    EXPECT_EQ(row_colour(1), 2);
    EXPECT_EQ(screen.cursor_row, 29);
}

TEST_F(ConsoleTest, FiftyBlanksClearThePromptRow) {
    std::memset(screen.pixels(), 9, 640 * 480);
    console.set_cursor(26, 1);
    console.print_spaces(50);
    for (int y = 400; y < 416; ++y)
        for (int x = 0; x < 400; ++x)
            ASSERT_EQ(screen.get_pixel(x, y), 0) << x << "," << y;
    EXPECT_EQ(screen.get_pixel(400, 400), 9);
    EXPECT_EQ(screen.get_pixel(0, 399), 9);
    EXPECT_EQ(screen.get_pixel(0, 416), 9);
    EXPECT_EQ(screen.cursor_column, 51);
}

TEST_F(ConsoleTest, BlanksRule) {
    struct Case {
        int column, n;
        int row_after, column_after;
    };
    const std::vector<Case> cases{
        {10, -5, 10, 10},        {10, 0, 10, 10},
        {10, 70, 10, 80},        {10, 75, 11, 5}, // 85 is column 5 of the next row
        {1, 80, 10, 1},  // 81 reduces to 1, which is the cursor's own column
        {70, 90, 11, 1}, // 160 reduces to 0: a line end and nothing more
        {5, 2147483647, 10, 52},
    };
    for (const Case& c : cases) {
        console.set_cursor(10, c.column);
        console.print_spaces(c.n);
        EXPECT_EQ(screen.cursor_row, c.row_after) << c.column << " + " << c.n;
        EXPECT_EQ(screen.cursor_column, c.column_after) << c.column << " + " << c.n;
    }
}

TEST_F(ConsoleTest, SetCursorRange) {
    console.set_cursor(30, 80);
    EXPECT_EQ(screen.cursor_row, 30);
    EXPECT_EQ(screen.cursor_column, 80);
    for (auto [row, column] : std::vector<std::pair<int, int>>{{0, 1}, {31, 1}, {1, 0}, {1, 81}}) {
        try {
            console.set_cursor(row, column);
            ADD_FAILURE() << row << "," << column << " accepted";
        } catch (const PlatformError& error) {
            EXPECT_EQ(error.number(), illegal_function_call);
        }
    }
    EXPECT_EQ(screen.cursor_row, 30);
}

// --- Line editor ---

// The keys themselves are the line editor's; here the console sounds what it refuses.
TEST_F(ConsoleTest, RefusedKeysBeepAndIgnoredKeysAreSilent) {
    const std::string full(255, 'a');
    script(text("aa") + ext(up) + ext(f1) + ctrl('G') + ctrl('T') + text(full.substr(2) + "b\r"));
    console.set_cursor(26, 1);
    EXPECT_EQ(console.ask_line(""), full);
    EXPECT_EQ(beeps(), 3);
}

TEST_F(ConsoleTest, InsertIsOffAtEveryLineStart) {
    script(text("ab") + ext(ins) + text("\r") + text("xy") + ext(home) + text("z\r"));
    console.set_cursor(26, 1);
    EXPECT_EQ(console.ask_line(""), "ab");
    EXPECT_EQ(console.ask_line(""), "zy");
}

TEST_F(ConsoleTest, LineIsShownAsItIsEdited) {
    console.set_cursor(26, 1);
    console.print_text("old text that is longer");
    console.set_cursor(26, 1);
    script(text("abcdef") + ext(left, 2) + ext(ins) + text("XY") + ext(home) + ext(del));
    host.idle(1).snapshot();
    script(ext(ctrl_end) + text("q"));
    host.idle(1).snapshot().type("\r");
    EXPECT_EQ(console.ask_line("Name: "), "q");
    ASSERT_EQ(host.snapshots().size(), 2u);
    // Cells the line gave up are blanked; cells it never reached keep what they showed.
    EXPECT_EQ(shown_row(host.snapshots()[0], 26), "Name: bcdXYef is longer");
    EXPECT_EQ(shown_row(host.snapshots()[1], 26), "Name: q       is longer");
}

TEST_F(ConsoleTest, LongAnswerScrollsSidewaysWithinItsField) {
    // A line of distinct characters, so the text shown tells which part is in view.
    std::string long_line;
    for (int i = 0; i < 255; ++i)
        long_line += static_cast<char>('!' + i % 90);
    const std::string sixty = long_line.substr(0, 60);
    struct Case {
        const char* name;
        int column;
        Keys keys;
        std::string shown; // the row from the field's first column
        int cursor_column;
    };
    const std::vector<Case> cases{
        {"typing past the field shows its end", 1, text(sixty), sixty.substr(11), 50},
        {"Home brings the start back", 1, text(sixty) + ext(home), sixty.substr(0, 50), 1},
        {"moving right past the edge", 1, text(sixty) + ext(home) + ext(right, 55),
         sixty.substr(6, 50), 50},
        {"deleting fills the field from the left", 1, text(sixty) + text(std::string(15, '\b')),
         sixty.substr(0, 45), 46},
        {"a field starting past column 50 runs to the row's end", 75, text("abcdefghij"), "fghij",
         80},
        {"the last cell of the field alone", 50, text("abc"), "", 50},
        {"the longest line", 7, text(long_line), long_line.substr(long_line.size() - 43), 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RasterScreen s;
        RecordingHost h;
        h.attach_screen(&s);
        for (Key key : c.keys)
            h.key(key);
        h.type("\r");
        Console con(h, s);
        con.set_cursor(10, c.column);
        con.ask_line("");
        const std::string row = std::string(c.column - 1, ' ') + c.shown;
        EXPECT_EQ(shown_row(s, 10), row.substr(0, row.find_last_not_of(' ') + 1));
        ASSERT_GE(h.shown.size(), 2u);
        EXPECT_EQ(h.shown[h.shown.size() - 2].row, 10);
        EXPECT_EQ(h.shown[h.shown.size() - 2].column, c.cursor_column);
        for (int row : {9, 11})
            EXPECT_EQ(shown_row(s, row), "") << row;
    }
}

TEST_F(ConsoleTest, LongestAnswerLeavesEveryOtherPixelAlone) {
    paint_rows();
    console.set_cursor(26, 1);
    console.print_spaces(50);
    console.set_cursor(26, 1);
    const std::vector<std::uint8_t> before(screen.pixels(), screen.pixels() + 640 * 480);
    const std::string full(255, 'w');
    script(text(full + "x\r"));
    EXPECT_EQ(console.ask_line("Name: "), full);
    EXPECT_EQ(beeps(), 1) << "the 256th character";
    int changed = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            changed +=
                !(y >= 400 && y < 416 && x < 400) && screen.get_pixel(x, y) != before[y * 640 + x];
    EXPECT_EQ(changed, 0) << "pixels changed outside columns 1..50 of row 26";
    EXPECT_EQ(left_part(row_text(26)), "Name: " + std::string(43, 'w'));
    EXPECT_EQ(screen.cursor_row, 27);
    EXPECT_EQ(screen.cursor_column, 1);
}

TEST_F(ConsoleTest, AnswerOnTheLastRowNeverScrolls) {
    paint_rows();
    console.set_cursor(29, 1);
    script(text(std::string(60, 'q') + "\r"));
    console.ask_line("> ");
    EXPECT_EQ(row_colour(1), 2) << "the window scrolled";
    EXPECT_EQ(row_text(29).substr(0, 4), "> qq");
    EXPECT_EQ(screen.cursor_row, 29);
    EXPECT_EQ(screen.cursor_column, 1);
}

TEST_F(ConsoleTest, OnlyAPromptThatWrapsOffTheLastRowScrolls) {
    console.set_cursor(10, 1);
    console.print_text("mark");
    console.set_cursor(29, 79);
    script(text("abcd\r"));
    EXPECT_EQ(console.ask_line("> "), "abcd");
    // The prompt fills the row, so the answer starts the next one; nothing else scrolls.
    EXPECT_EQ(row_text(9), "mark");
    EXPECT_EQ(row_text(28), std::string(78, ' ') + ">");
    EXPECT_EQ(row_text(29), "abcd");
    EXPECT_EQ(screen.cursor_row, 29);
    EXPECT_EQ(screen.cursor_column, 1);
}

TEST_F(ConsoleTest, EditCursorFollowsTheEditPosition) {
    console.set_cursor(26, 1);
    script(text("xy") + ext(left) + ext(ins) + text("\r"));
    console.ask_line("ab");
    ASSERT_GE(host.shown.size(), 4u);
    const auto& last_shown = host.shown[host.shown.size() - 2];
    EXPECT_EQ(last_shown.row, 26);
    EXPECT_EQ(last_shown.column, 4);
    EXPECT_TRUE(last_shown.insert);
    EXPECT_EQ(host.shown.front().column, 3);
    EXPECT_EQ(host.shown.back().row, 0);
    // A prompt filling its row puts the edit position at the start of the next one.
    host.shown.clear();
    console.set_cursor(20, 79);
    script(text("\r"));
    console.ask_line("ab");
    EXPECT_EQ(host.shown.front().row, 21);
    EXPECT_EQ(host.shown.front().column, 1);
    EXPECT_EQ(screen.cursor_row, 22);
}

// --- Questions ---

TEST_F(ConsoleTest, AskIntegerAnswersAndTheirRows) {
    enum Kind { accepted, redo, overflow };
    struct Case {
        std::string typed;
        Kind kind;
        std::int16_t value = 0;
    };
    // What each answer reads as is the parser's; here each kind of answer and its rows.
    const std::vector<Case> cases{
        {" 12 ", accepted, 12}, {"", accepted, 0},      {"12abc", redo},      {"1,2", redo},
        {"40000", overflow},    {"&H1F", accepted, 31}, {"2.5", accepted, 2}, {"40000x", overflow},
    };
    for (const Case& c : cases) {
        RasterScreen s;
        ScriptedHost h;
        h.attach_screen(&s);
        h.type(c.typed + "\r");
        if (c.kind != accepted) h.snapshot().type("5\r");
        Console con(h, s);
        con.set_cursor(10, 1);
        con.print_text("mark");
        con.set_cursor(28, 1);
        const std::int16_t value = con.ask_integer("");
        EXPECT_EQ(value, c.kind == accepted ? c.value : 5) << c.typed;
        if (c.kind != accepted) {
            // Asked again: the question alone on its row, the message on the row below.
            ASSERT_EQ(h.snapshots().size(), 1u) << c.typed;
            EXPECT_EQ(shown_row(h.snapshots()[0], 28), "?") << c.typed;
            EXPECT_EQ(shown_row(h.snapshots()[0], 29),
                      c.kind == redo ? "Redo from start" : "Overflow      Redo from start")
                << c.typed;
        }
        const std::string answer = "? " + (c.kind == accepted ? c.typed : "5");
        EXPECT_EQ(shown_row(s, 10), "mark") << c.typed << ": the window scrolled";
        EXPECT_EQ(shown_row(s, 28), answer.substr(0, answer.find_last_not_of(' ') + 1)) << c.typed;
        EXPECT_EQ(shown_row(s, 29), "") << c.typed << ": the message stayed";
        EXPECT_EQ(s.cursor_row, 29) << c.typed;
        EXPECT_EQ(s.cursor_column, 1) << c.typed;
    }
}

TEST_F(ConsoleTest, RefusedAnswersInARowNeverMoveTheScreen) {
    paint_rows();
    const std::vector<std::uint8_t> before(screen.pixels(), screen.pixels() + 640 * 480);
    // Pixels that differ from `before` outside columns 1..50 of rows 28 and 29.
    auto changed_elsewhere = [&](const std::uint8_t* pixels) {
        int changed = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                changed +=
                    !(y >= 432 && y < 464 && x < 400) && pixels[y * 640 + x] != before[y * 640 + x];
        return changed;
    };
    for (const std::string& wrong :
         std::vector<std::string>{"abc", "1,2", "40000", "x y", std::string(300, 'z')})
        host.type(wrong + "\r").snapshot();
    host.type("7\r");
    console.set_cursor(28, 1);
    EXPECT_EQ(console.ask_integer("Radius "), 7);
    ASSERT_EQ(host.snapshots().size(), 5u);
    for (const Frame& frame : host.snapshots()) {
        EXPECT_EQ(changed_elsewhere(frame.pixels.data()), 0);
        EXPECT_EQ(left_part(shown_row(frame, 28)), "Radius ?");
    }
    EXPECT_EQ(changed_elsewhere(screen.pixels()), 0);
    EXPECT_EQ(left_part(row_text(28)), "Radius ? 7");
    EXPECT_EQ(left_part(row_text(29)), "");
}

TEST_F(ConsoleTest, RefusalOnTheLastRowIsShownOnItsOwnRow) {
    struct Case {
        const char* name;
        double key_after; // when the second answer is typed
        double asked_again_at;
    };
    const std::vector<Case> cases{
        {"the message stays a second", 5, 1},
        {"typing on ends it at once", 0.25, 0.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RasterScreen s;
        RecordingHost h;
        h.attach_screen(&s);
        h.type("abc\r").snapshot().idle(c.key_after).type("7\r");
        Console con(h, s);
        con.set_cursor(28, 1);
        con.print_text("above");
        con.set_cursor(29, 1);
        EXPECT_EQ(con.ask_integer("Count"), 7);
        ASSERT_EQ(h.snapshots().size(), 1u);
        EXPECT_EQ(shown_row(h.snapshots()[0], 29), "Redo from start");
        EXPECT_EQ(shown_row(s, 29), "Count? 7");
        EXPECT_EQ(shown_row(s, 28), "above");
        // The first answer ends with the edit cursor hidden; the next shown is the question's.
        const auto hidden = std::find_if(h.shown.begin(), h.shown.end(),
                                         [](const RecordingHost::Shown& e) { return e.row == 0; });
        ASSERT_TRUE(hidden != h.shown.end() && hidden + 1 != h.shown.end());
        EXPECT_DOUBLE_EQ(hidden[1].time, c.asked_again_at);
        EXPECT_EQ(s.cursor_row, 29);
    }
}

TEST_F(ConsoleTest, QuestionAskedAgainKeepsTheTextLeftOfIt) {
    console.set_cursor(28, 1);
    console.print_text("Save changes in file untitled.qpx");
    script(text("a,b\r") + text("y\r"));
    EXPECT_EQ(console.ask_text(""), "y");
    EXPECT_EQ(row_text(28), "Save changes in file untitled.qpx? y");
    EXPECT_EQ(row_text(29), "");
}

TEST_F(ConsoleTest, RowsAQuestionBlanksAreReportedForRestoring) {
    using Blanked = std::array<int, 3>; // row, first and last column
    std::vector<Blanked> blanked;
    console.on_row_cleared([&](int row, int first, int last) {
        blanked.push_back({row, first, last});
    });
    script(text("x\r") + text("9\r"));
    console.set_cursor(26, 3);
    EXPECT_EQ(console.ask_integer("N"), 9);
    // The message row, the question's row from its column, the message row once answered.
    EXPECT_EQ(blanked, (std::vector<Blanked>{{27, 1, 50}, {26, 3, 50}, {27, 1, 50}}));
    console.on_row_cleared(nullptr);
}

TEST_F(ConsoleTest, AskText) {
    struct Case {
        std::string typed;
        std::string field;
        bool asked_again = false;
    };
    const std::vector<Case> cases{
        {"  two words  ", "two words"},
        {"", ""},
        {"a,b", "x", true},
        {"\"a,b\"", "a,b"},
    };
    for (const Case& c : cases) {
        RasterScreen s;
        ScriptedHost h;
        h.attach_screen(&s);
        h.type(c.typed + "\r");
        if (c.asked_again) h.snapshot().type("x\r");
        Console con(h, s);
        con.set_cursor(26, 1);
        EXPECT_EQ(con.ask_text("Name"), c.field) << c.typed;
        if (c.asked_again) {
            ASSERT_EQ(h.snapshots().size(), 1u);
            EXPECT_EQ(shown_row(h.snapshots()[0], 26), "Name?") << c.typed;
            EXPECT_EQ(shown_row(h.snapshots()[0], 27), "Redo from start") << c.typed;
        }
        const std::string shown = "Name? " + (c.asked_again ? "x" : c.typed);
        EXPECT_EQ(shown_row(s, 26), shown.substr(0, shown.find_last_not_of(' ') + 1)) << c.typed;
        EXPECT_EQ(shown_row(s, 27), "") << c.typed;
        EXPECT_EQ(s.cursor_row, 27) << c.typed;
    }
}

TEST_F(ConsoleTest, AskLineKeepsEverythingAndPrintsNoQuestionMark) {
    console.set_cursor(27, 1);
    script(text("  a, \"b\"  \r"));
    EXPECT_EQ(console.ask_line("File :"), "  a, \"b\"  ");
    EXPECT_EQ(row_text(27), "File :  a, \"b\"");
    EXPECT_EQ(screen.cursor_row, 28);
}

// --- Keys, pause, tone ---

TEST_F(ConsoleTest, PollKey) {
    script(text("a") + ext(ctrl_end) + text("\x1b"));
    EXPECT_EQ(console.poll_key(), keys::character('a'));
    EXPECT_EQ(console.poll_key(), keys::ctrl_end);
    EXPECT_EQ(console.poll_key(), keys::esc);
    EXPECT_EQ(console.poll_key(), std::nullopt);
}

TEST_F(ConsoleTest, Pause) {
    struct Case {
        const char* name;
        std::int32_t seconds;
        double key_after; // < 0: no key
        double returns_at;
    };
    const std::vector<Case> cases{
        {"full second", 1, -1, 1.0},
        {"cut short", 1, 0.3, 0.3},
        {"key already waiting", 5, 0, 0},
        {"zero waits for a key", 0, 500, 500},
        {"too long waits for a key", 131072, 200000, 200000},
        {"longest timed", 131071, 200000, 131071},
        {"negative", -1, 3, 0},
    };
    for (const Case& c : cases) {
        ScriptedHost h;
        Console con(h, screen);
        if (c.key_after >= 0) h.idle(c.key_after).type("k");
        h.idle(1e6);
        con.pause_seconds(c.seconds);
        EXPECT_DOUBLE_EQ(h.now(), c.returns_at) << c.name;
        if (c.key_after >= 0 && c.key_after <= c.returns_at) {
            EXPECT_EQ(con.poll_key(), keys::character('k')) << c.name;
        }
    }
}

TEST_F(ConsoleTest, ToneWaitsForTheToneBeforeIt) {
    host.type("k");
    console.play_tone(500, 10);
    EXPECT_DOUBLE_EQ(host.now(), 0);
    console.play_tone(500, 10);
    ASSERT_EQ(host.tones().size(), 2u);
    EXPECT_EQ(host.tones()[0].hertz, 500);
    EXPECT_NEAR(host.tones()[0].seconds, 10 / 18.2, 1e-6);
    EXPECT_NEAR(host.tones()[1].start, 10 / 18.2, 1e-6);
    EXPECT_NEAR(host.now(), 10 / 18.2, 1e-6);
    // The buffered key neither shortens the wait nor gets lost.
    EXPECT_EQ(console.poll_key(), keys::character('k'));
    console.beep();
    EXPECT_EQ(host.tones().back().hertz, 500) << "a beep never cuts a sounding tone short";
    console.play_tone(500, 10);
    EXPECT_NEAR(host.tones().back().start, 2 * 10 / 18.2, 1e-6);
    EXPECT_EQ(platform_error_of([&] { console.play_tone(500, 65536); }), 5);
    EXPECT_EQ(
        platform_error_of([&] { console.play_tone(500, std::numeric_limits<float>::infinity()); }),
        5);
}

TEST_F(ConsoleTest, BeepSoundsWhenNoToneDoes) {
    console.beep();
    ASSERT_EQ(host.tones().size(), 1u);
    EXPECT_EQ(host.tones()[0].hertz, beep_hertz);
    EXPECT_NEAR(host.tones()[0].seconds, 0.1, 1e-9);
}

// --- Error report and break ---

TEST_F(ConsoleTest, ErrorReport) {
    struct Case {
        int number;
        std::string line;
    };
    const std::vector<Case> cases{
        {disk_full, "Disk full in module CELLPAINT at address 0000:003D"},
        {illegal_function_call, "Illegal function call in module CELLPAINT at address 0000:0005"},
        {path_file_access_error, "Path/File access error in module CELLPAINT at address 0000:004B"},
    };
    for (const Case& c : cases) {
        RasterScreen s;
        ScriptedHost h;
        h.attach_screen(&s);
        // Keys typed before the report and during its pause are dropped.
        h.type("ab").idle(0.25).type("c").idle(0.25).type("d").idle(1).type("xy");
        Console con(h, s);
        con.set_cursor(5, 7);
        EXPECT_EQ(ending_status([&] { con.fatal_error(PlatformError(c.number)); }), 255);
        EXPECT_EQ(shown_row(s, 6), c.line);
        EXPECT_EQ(shown_row(s, 7), "");
        EXPECT_EQ(shown_row(s, 8), "Hit any key to return to system");
        EXPECT_EQ(s.cursor_row, 9);
        EXPECT_FALSE(h.script_exhausted());
        EXPECT_NEAR(h.now(), 1.5, 1e-9);
        EXPECT_EQ(con.poll_key(), keys::character('y')) << "only the key after the pause is taken";
    }
}

TEST_F(ConsoleTest, ErrorReportClosedWhileWaitingStillEndsWith255) {
    host.close().idle(1).close();
    EXPECT_EQ(ending_status([&] { console.fatal_error(PlatformError(disk_full)); }), 255);
}

// Keeps the edit cursor's row at every wait, to see what the report shows while it waits.
class WaitWatchingHost : public ScriptedHost {
  public:
    void wait_for_input(double until) override {
        edit_rows_at_waits.push_back(edit_cursor_row());
        ScriptedHost::wait_for_input(until);
    }
    std::vector<int> edit_rows_at_waits;
};

TEST_F(ConsoleTest, BreakWhileTyping) {
    for (Key brk : {Key{3, 0}, Key{0, 0}}) {
        RasterScreen s;
        WaitWatchingHost h;
        h.attach_screen(&s);
        h.type("12").key(brk).idle(1).type("z");
        Console con(h, s);
        con.set_cursor(26, 1);
        EXPECT_EQ(ending_status([&] { con.ask_integer("Size"); }), 0) << int(brk.code);
        EXPECT_EQ(shown_row(s, 26), "Size? 12*Break*");
        EXPECT_EQ(shown_row(s, 27), "");
        EXPECT_EQ(shown_row(s, 28), "Hit any key to return to system");
        EXPECT_EQ(s.cursor_row, 29);
        EXPECT_FALSE(h.script_exhausted());
        // The report waits for its key with no edit cursor left lit under "*Break*".
        ASSERT_FALSE(h.edit_rows_at_waits.empty());
        EXPECT_EQ(std::count(h.edit_rows_at_waits.begin(), h.edit_rows_at_waits.end(), 0),
                  static_cast<long>(h.edit_rows_at_waits.size()))
            << "edit cursor on row " << h.edit_rows_at_waits.back();
    }
}

TEST_F(ConsoleTest, BreakAtTheEditPositionInsideTheLine) {
    script(text("abcdef") + ext(home) + ctrl('C'));
    host.idle(1).type("z");
    console.set_cursor(26, 1);
    EXPECT_EQ(ending_status([&] { console.ask_line(""); }), 0);
    EXPECT_EQ(row_text(26), "*Break*");
}

} // namespace
} // namespace cellpaint
