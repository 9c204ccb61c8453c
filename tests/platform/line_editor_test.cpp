#include "platform/line_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/keys.h"

namespace cellpaint {
namespace {

using Keys = std::vector<Key>;
using keys::ctrl;

void add(Keys& out, std::string_view typed) {
    for (char c : typed)
        out.push_back(keys::character(static_cast<std::uint8_t>(c)));
}
void add(Keys& out, Key key) {
    out.push_back(key);
}
void add(Keys& out, const Keys& more) {
    out.insert(out.end(), more.begin(), more.end());
}
// Typed text, single keys and key runs, in order.
template <class... Parts> Keys seq(const Parts&... parts) {
    Keys out;
    (add(out, parts), ...);
    return out;
}
Keys times(Key key, int n) {
    return Keys(static_cast<std::size_t>(n), key);
}

const char* name_of(EditOutcome outcome) {
    switch (outcome) {
    case EditOutcome::edited:
        return "edited";
    case EditOutcome::beep:
        return "beep";
    case EditOutcome::ignored:
        return "ignored";
    case EditOutcome::enter:
        return "enter";
    case EditOutcome::brk:
        return "break";
    }
    return "?";
}

struct Edited {
    std::string text;
    std::size_t position;
    bool insert;
    EditOutcome last;
};

Edited edit(const Keys& keys) {
    InputLine line;
    EditOutcome last = EditOutcome::edited;
    for (Key key : keys)
        last = line.apply(key);
    return {line.text(), line.position(), line.insert(), last};
}

constexpr bool ins_on = true, ins_off = false;
constexpr EditOutcome edited = EditOutcome::edited, beep = EditOutcome::beep;

TEST(LineEditor, KeySequences) {
    const std::string full(255, 'a');
    struct Case {
        const char* name;
        Keys keys;
        std::string text;
        std::size_t position;
        bool insert = false;
        EditOutcome last = edited;
    };
    const std::vector<Case> cases{
        {"typed", seq("abc"), "abc", 3},
        {"overwrite", seq("abc", times(keys::left, 2), "X"), "aXc", 2},
        {"insert", seq("abc", keys::home, keys::ins, "XY"), "XYabc", 2, ins_on},
        {"Ctrl+R toggles insert", seq("abc", keys::home, ctrl('R'), "X"), "Xabc", 1, ins_on},
        {"second toggle overwrites", seq("abc", keys::home, times(keys::ins, 2), "X"), "Xbc", 1},
        {"moving ends insert", seq("abc", keys::home, keys::ins, "X", keys::right, "Y"), "XaYc", 3},
        {"backspace", seq("abc\b"), "ab", 2},
        {"backspace inside", seq("abc", keys::left, "\b"), "ac", 1},
        {"backspace at the start", seq("abc", keys::home, "\b"), "bc", 0},
        {"backspace on an empty line", seq("\b\bx"), "x", 1},
        {"backspace keeps insert", seq("abc", keys::home, keys::ins, "X\b"), "abc", 0, ins_on},
        {"del", seq("abc", keys::home, keys::del), "bc", 0},
        {"del at the end", seq("abc", keys::del), "abc", 3},
        {"del keeps insert", seq("abc", keys::home, keys::ins, keys::del), "bc", 0, ins_on},
        {"left at the start", seq("abc", keys::home, keys::left), "abc", 0},
        {"right appends a blank", seq("ab", keys::right), "ab ", 3},
        {"right ends insert at the end", seq("ab", keys::ins, keys::right), "ab ", 3},
        {"right inside moves", seq("abc", keys::home, keys::right), "abc", 1},
        {"Ctrl+\\ and Ctrl+]", seq("abc", ctrl('\\'), ctrl(']'), ctrl(']')), "abc ", 2},
        {"home and end", seq("abc", keys::home, keys::ins, keys::end), "abc", 3},
        {"Ctrl+K and Ctrl+N", seq("abc", ctrl('K'), "X", ctrl('N')), "Xbc", 3},
        {"word left", seq("one two three", keys::ctrl_left), "one two three", 8},
        {"word left twice", seq("one two three", times(keys::ctrl_left, 2)), "one two three", 4},
        {"word left from inside a word", seq("one two", keys::left, keys::ctrl_left), "one two", 4},
        {"word left past the first", seq("  one", times(keys::ctrl_left, 3)), "  one", 0},
        {"word right", seq("one two three", keys::home, keys::ctrl_right), "one two three", 4},
        {"word right over punctuation", seq("ab,,cd", keys::home, keys::ctrl_right), "ab,,cd", 4},
        {"word right past the last", seq("ab  ", keys::home, keys::ctrl_right), "ab  ", 4},
        {"word moves end insert", seq("ab cd", keys::ins, keys::ctrl_left), "ab cd", 3},
        {"Ctrl+B and Ctrl+F", seq("one two", ctrl('B'), ctrl('B'), ctrl('F')), "one two", 4},
        {"Ctrl+End cuts", seq("abcdef", times(keys::left, 3), keys::ctrl_end), "abc", 3},
        {"Ctrl+E cuts", seq("abcdef", keys::home, ctrl('E')), "", 0},
        {"Ctrl+End ends insert", seq("abc", keys::home, keys::ins, keys::ctrl_end), "", 0},
        {"Esc empties", seq("abc\x1b"), "", 0},
        {"Ctrl+U empties", seq("abc", ctrl('U')), "", 0},
        {"Esc ends insert", seq("abc", keys::ins, keys::esc), "", 0},
        {"tab from the start", seq("\t"), std::string(8, ' '), 8},
        {"tab to the next stop", seq("abc\t"), "abc     ", 8},
        {"tab on a stop", seq("abcdefgh\t"), "abcdefgh        ", 16},
        {"tab overwrites", seq("abcdefghij", keys::home, "\t"), "        ij", 8},
        {"tab inserts", seq("ab", keys::home, keys::ins, "\t"), "        ab", 8, ins_on},
        {"Ctrl letters that are characters", seq(ctrl('A'), ctrl('D'), ctrl('Z')), "\x01\x04\x1a",
         3},
        {"characters above 127", seq("\x80\xff"), "\x80\xff", 2},
        {"a character known by its code whatever its scan", seq("ab", Key{'\b', 14}), "a", 1},
        {"Enter ends the line and insert", seq("ab", keys::ins, keys::enter), "ab", 2, ins_off,
         EditOutcome::enter},
        {"255 characters", seq(full, "b"), full, 255, ins_off, beep},
        {"full line still overwrites", seq(full, keys::home, "b"), "b" + full.substr(1), 1},
        {"full line refuses an insert", seq(full, keys::home, keys::right, keys::ins, "c"), full, 1,
         ins_on, beep},
        {"full line refuses a blank", seq(full, keys::right), full, 255, ins_off, beep},
        {"tab stops at the limit", seq(std::string(250, 'a'), "\t"),
         std::string(250, 'a') + "     ", 255, ins_off, beep},
    };
    for (const Case& c : cases) {
        const Edited line = edit(c.keys);
        EXPECT_EQ(line.text, c.text) << c.name;
        EXPECT_EQ(line.position, c.position) << c.name;
        EXPECT_EQ(line.insert, c.insert) << c.name;
        EXPECT_EQ(name_of(line.last), std::string(name_of(c.last))) << c.name;
    }
}

// Keys that do not edit leave the line as it was, insert flag included.
TEST(LineEditor, KeysThatDoNotEdit) {
    struct Case {
        const char* name;
        Key key;
        EditOutcome outcome;
    };
    const std::vector<Case> cases{
        {"F1", keys::f1, EditOutcome::ignored},
        {"F10", keys::f10, EditOutcome::ignored},
        {"F11", keys::f11, EditOutcome::ignored},
        {"F12", keys::f12, EditOutcome::ignored},
        {"Ctrl+J", ctrl('J'), EditOutcome::ignored},
        {"Ctrl+T", ctrl('T'), EditOutcome::ignored},
        {"Up", keys::up, beep},
        {"Down", keys::down, beep},
        {"Ctrl+Home", keys::ctrl_home, beep},
        {"Page Up", keys::page_up, beep},
        {"Shift+Tab", keys::shift_tab, beep},
        {"Alt+X", keys::alt('X'), beep},
        {"Ctrl+G", ctrl('G'), beep},
        {"Ctrl+L", ctrl('L'), beep},
        {"Ctrl+^", ctrl('^'), beep},
        {"Ctrl+_", ctrl('_'), beep},
        {"Ctrl+C", keys::ctrl_c, EditOutcome::brk},
        {"Ctrl+Break", keys::ctrl_break, EditOutcome::brk},
    };
    for (const Case& c : cases) {
        const Edited line = edit(seq("abc", keys::left, keys::ins, c.key));
        EXPECT_EQ(name_of(line.last), std::string(name_of(c.outcome))) << c.name;
        EXPECT_EQ(line.text, "abc") << c.name;
        EXPECT_EQ(line.position, 2u) << c.name;
        EXPECT_TRUE(line.insert) << c.name;
    }
}

} // namespace
} // namespace cellpaint
