/*
 * Turns keys, one at a time, into changes of a typed line. `apply` looks each key up in
 * `key_table` and runs the matching edit; a character key without a row goes to `write`, which
 * overwrites or inserts. The edits share the text, the edit position and the insert flag, and keep
 * the position between 0 and the text's length and the text at no more than `longest` characters.
 * Edits that jump to a new position go through `move_to`, which also ends insert mode.
 */
#include "platform/line_editor.h"

#include <algorithm>
#include <array>
#include <utility>

#include "platform/keys.h"

namespace cellpaint {

namespace {

// An action apart from the keys that reach it, so several keys can share one. `ignore` and `beep`
// both leave the line alone and differ in the outcome the caller gets.
enum class Edit {
    enter,
    backspace,
    del,
    left,
    right,
    home,
    end,
    word_left,
    word_right,
    cut,
    clear,
    tab,
    toggle_insert,
    brk,
    ignore,
    beep,
};

// Every key with a meaning of its own; other character keys are typed, other extended keys
// beep. Several control characters stand in for keys a terminal may lack.
constexpr std::array<std::pair<Key, Edit>, 32> key_table = {{
    {keys::enter, Edit::enter},
    {keys::backspace, Edit::backspace},
    {keys::del, Edit::del},
    {keys::left, Edit::left},
    {keys::ctrl(']'), Edit::left},
    {keys::right, Edit::right},
    {keys::ctrl('\\'), Edit::right},
    {keys::home, Edit::home},
    {keys::ctrl('K'), Edit::home},
    {keys::end, Edit::end},
    {keys::ctrl('N'), Edit::end},
    {keys::ctrl_left, Edit::word_left},
    {keys::ctrl('B'), Edit::word_left},
    {keys::ctrl_right, Edit::word_right},
    {keys::ctrl('F'), Edit::word_right},
    {keys::ctrl_end, Edit::cut},
    {keys::ctrl('E'), Edit::cut},
    {keys::esc, Edit::clear},
    {keys::ctrl('U'), Edit::clear},
    {keys::tab, Edit::tab},
    {keys::ins, Edit::toggle_insert},
    {keys::ctrl('R'), Edit::toggle_insert},
    {keys::ctrl_c, Edit::brk},
    {keys::ctrl_break, Edit::brk},
    {keys::f11, Edit::ignore},
    {keys::f12, Edit::ignore},
    {keys::ctrl('J'), Edit::ignore},
    // Ctrl+T would switch a key help line on row 30, which this editor does not offer.
    {keys::ctrl('T'), Edit::ignore},
    {keys::ctrl('G'), Edit::beep},
    {keys::ctrl('L'), Edit::beep},
    {keys::ctrl('^'), Edit::beep},
    {keys::ctrl('_'), Edit::beep},
}};

// F1..F10 have scan codes 59..68 in a row, so a range test is enough; F11 and F12 lie outside it
// and have rows in the table instead.
bool is_function_key(Key key) {
    return key.code == 0 && key.scan >= keys::f1.scan && key.scan <= keys::f10.scan;
}

// Letters and digits of ASCII only: a byte above 127 separates words just as a blank does.
bool is_word_character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

} // namespace

EditOutcome InputLine::write(char c) {
    // Overwriting keeps the length, so a full line of 255 characters can still be typed over;
    // inserting, or typing at the end in either mode, needs room for one more.
    if (position_ < text_.size() && !insert_) {
        text_[position_] = c;
    } else {
        if (text_.size() >= longest) return EditOutcome::beep;
        text_.insert(position_, 1, c);
    }
    ++position_;
    return EditOutcome::edited;
}

// Callers pass an index from 0 to the text's length. Insert mode ends even if the position stays
// the same, as with Left at 0.
EditOutcome InputLine::move_to(std::size_t index) {
    position_ = index;
    insert_ = false;
    return EditOutcome::edited;
}

EditOutcome InputLine::left() {
    return move_to(position_ > 0 ? position_ - 1 : 0);
}

// At the end of the text this lengthens the line by a blank, which stays part of the text. A full
// line beeps, with insert mode already off.
EditOutcome InputLine::right() {
    if (position_ < text_.size()) return move_to(position_ + 1);
    insert_ = false;
    if (text_.size() >= longest) return EditOutcome::beep;
    text_ += ' ';
    ++position_;
    return EditOutcome::edited;
}

// At position 0 there is nothing to the left, so the first character goes instead: "abc" becomes
// "bc". Insert mode stays as it was.
EditOutcome InputLine::backspace() {
    if (position_ > 0)
        text_.erase(--position_, 1);
    else if (!text_.empty())
        text_.erase(0, 1);
    return EditOutcome::edited;
}

EditOutcome InputLine::del() {
    if (position_ < text_.size()) text_.erase(position_, 1);
    return EditOutcome::edited;
}

EditOutcome InputLine::tab() {
    // The next multiple of 8 beyond the position: 0 and 7 go to 8, 8 goes to 16.
    const std::size_t stop = (position_ / 8 + 1) * 8;
    // The blanks are typed through `write`, so they replace characters unless insert mode is on.
    // At the end of a line of 250 characters the stop is 256: five blanks fit and stay, the sixth
    // beeps.
    while (position_ < stop)
        if (write(' ') == EditOutcome::beep) return EditOutcome::beep;
    return EditOutcome::edited;
}

EditOutcome InputLine::cut() {
    text_.erase(position_);
    insert_ = false;
    return EditOutcome::edited;
}

EditOutcome InputLine::clear() {
    text_.clear();
    return move_to(0);
}

// Separators first, then the word before them, so the position lands on a word's first character:
// in "ab cd" it goes from 5 to 3, then to 0.
EditOutcome InputLine::word_left() {
    std::size_t i = position_;
    while (i > 0 && !is_word_character(text_[i - 1]))
        --i;
    while (i > 0 && is_word_character(text_[i - 1]))
        --i;
    return move_to(i);
}

// The opposite order of `word_left`: the rest of the current word, then the separators. In "ab
// cd" it goes from 0 to 4; with no further word it stops at the end of the text.
EditOutcome InputLine::word_right() {
    std::size_t i = position_;
    while (i < text_.size() && is_word_character(text_[i]))
        ++i;
    while (i < text_.size() && !is_word_character(text_[i]))
        ++i;
    return move_to(i);
}

EditOutcome InputLine::toggle_insert() {
    insert_ = !insert_;
    return EditOutcome::edited;
}

EditOutcome InputLine::apply(Key key) {
    // A character key is known by its code alone, whatever scan code a host gives it.
    const Key known = key.code != 0 ? keys::character(key.code) : key;
    const auto entry = std::find_if(key_table.begin(), key_table.end(),
                                    [&](const auto& row) { return row.first == known; });
    // Control characters without a row are typed like others: Ctrl+A puts the character of code 1
    // into the line.
    if (entry == key_table.end()) {
        if (key.code != 0) return write(static_cast<char>(key.code));
        return is_function_key(key) ? EditOutcome::ignored : EditOutcome::beep;
    }
    switch (entry->second) {
    case Edit::enter:
        insert_ = false;
        return EditOutcome::enter;
    case Edit::backspace:
        return backspace();
    case Edit::del:
        return del();
    case Edit::left:
        return left();
    case Edit::right:
        return right();
    case Edit::home:
        return move_to(0);
    case Edit::end:
        return move_to(text_.size());
    case Edit::word_left:
        return word_left();
    case Edit::word_right:
        return word_right();
    case Edit::cut:
        return cut();
    case Edit::clear:
        return clear();
    case Edit::tab:
        return tab();
    case Edit::toggle_insert:
        return toggle_insert();
    case Edit::brk:
        return EditOutcome::brk;
    case Edit::ignore:
        return EditOutcome::ignored;
    case Edit::beep:
        return EditOutcome::beep;
    }
    return EditOutcome::beep;
}

} // namespace cellpaint
