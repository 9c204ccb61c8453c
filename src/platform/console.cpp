#include "platform/console.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <limits>

#include "host/host.h"
#include "platform/errors.h"
#include "platform/font_8x16.h"
#include "platform/numbers.h"
#include "platform/raster_screen.h"

namespace cellpaint {

namespace {

constexpr int cell_width = 8;
constexpr int cell_height = 16;
constexpr int columns = RasterScreen::text_columns;
constexpr int last_window_row = 29;
constexpr int zone_width = 14;
constexpr int last_zone_start = 57;
constexpr std::size_t longest_line = 255;

void draw_glyph(RasterScreen& screen, int row, int column, std::uint8_t code) {
    const Glyph& glyph = glyph_for(code);
    std::uint8_t* cell =
        screen.pixels() + (row - 1) * cell_height * RasterScreen::width + (column - 1) * cell_width;
    for (int y = 0; y < cell_height; ++y, cell += RasterScreen::width)
        for (int x = 0; x < cell_width; ++x)
            cell[x] = (glyph[y] >> (7 - x)) & 1 ? 15 : 0;
}

// Rows 1..29 move up one text row, taking the graphics with them; row 30 stays.
void scroll_text_window(RasterScreen& screen) {
    constexpr int row_bytes = cell_height * RasterScreen::width;
    std::uint8_t* pixels = screen.pixels();
    std::memmove(pixels, pixels + row_bytes, (last_window_row - 1) * row_bytes);
    std::fill_n(pixels + (last_window_row - 1) * row_bytes, row_bytes, std::uint8_t{0});
}

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n';
}

bool is_word_character(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

std::string number_form(std::int16_t value) {
    std::string form(1, value < 0 ? '-' : ' ');
    form += std::to_string(value < 0 ? -static_cast<int>(value) : value);
    form += ' ';
    return form;
}

std::size_t skip_blanks(std::string_view text, std::size_t i) {
    while (i < text.size() && is_blank(text[i]))
        ++i;
    return i;
}

int digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 99;
}

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Reads a number at `i` if there is one (0 if not) and moves `i` behind it.
double read_number(std::string_view text, std::size_t& i) {
    const std::size_t n = text.size();
    if (i + 1 < n && text[i] == '&' && (upper(text[i + 1]) == 'H' || upper(text[i + 1]) == 'O')) {
        const int base = upper(text[i + 1]) == 'H' ? 16 : 8;
        double value = 0;
        for (i += 2; i < n && digit_value(text[i]) < base; ++i)
            value = value * base + digit_value(text[i]);
        return value;
    }
    std::size_t j = i;
    bool negative = false;
    if (j < n && (text[j] == '+' || text[j] == '-')) negative = text[j++] == '-';
    std::string whole, fraction;
    while (j < n && text[j] >= '0' && text[j] <= '9')
        whole += text[j++];
    if (j < n && text[j] == '.') {
        ++j;
        while (j < n && text[j] >= '0' && text[j] <= '9')
            fraction += text[j++];
    }
    if (whole.empty() && fraction.empty()) {
        // A sign or a point without digits reads as 0.
        i = j;
        return 0;
    }
    long exponent = 0;
    if (j < n && (upper(text[j]) == 'E' || upper(text[j]) == 'D')) {
        ++j;
        bool negative_exponent = false;
        if (j < n && (text[j] == '+' || text[j] == '-')) negative_exponent = text[j++] == '-';
        for (; j < n && text[j] >= '0' && text[j] <= '9'; ++j)
            exponent = std::min(exponent * 10 + (text[j] - '0'), 100000L);
        if (negative_exponent) exponent = -exponent;
    }
    i = j;
    const std::string digits = (whole.empty() ? "0" : whole) + "." +
                               (fraction.empty() ? "0" : fraction) + "e" + std::to_string(exponent);
    double value = 0;
    const auto read = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (read.ec == std::errc::result_out_of_range)
        value = exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -value : value;
}

struct IntegerAnswer {
    std::int16_t value = 0;
    bool overflow = false;
    bool complete = false; // nothing but blanks behind the number
};

IntegerAnswer read_integer(std::string_view line) {
    std::size_t i = skip_blanks(line, 0);
    const double rounded = round_half_even(read_number(line, i));
    IntegerAnswer answer;
    answer.overflow = !(rounded >= -32768 && rounded <= 32767);
    if (!answer.overflow) answer.value = static_cast<std::int16_t>(rounded);
    answer.complete = skip_blanks(line, i) == line.size();
    return answer;
}

struct TextAnswer {
    std::string value;
    bool complete = false;
};

TextAnswer read_text_field(std::string_view line) {
    std::size_t i = skip_blanks(line, 0);
    TextAnswer answer;
    if (i < line.size() && line[i] == '"') {
        const std::size_t close = line.find('"', i + 1);
        const std::size_t end = close == std::string_view::npos ? line.size() : close;
        answer.value = line.substr(i + 1, end - i - 1);
        i = close == std::string_view::npos ? line.size() : close + 1;
    } else {
        const std::size_t end = std::min(line.find(',', i), line.size());
        std::string_view field = line.substr(i, end - i);
        while (!field.empty() && field.back() == ' ')
            field.remove_suffix(1);
        answer.value = field;
        i = end;
    }
    answer.complete = skip_blanks(line, i) == line.size();
    return answer;
}

enum class Outcome { edited, beep, ignored, enter, brk };

// The line being typed: its characters, the edit position and the insert flag, with the
// lowest index whose screen cell is out of date.
struct InputLine {
    std::string text;
    std::size_t position = 0;
    bool insert = false;
    std::size_t changed_from = std::string::npos;

    void changed(std::size_t index) { changed_from = std::min(changed_from, index); }

    Outcome write(char c) {
        if (position < text.size() && !insert) {
            text[position] = c;
        } else {
            if (text.size() >= longest_line) return Outcome::beep;
            text.insert(position, 1, c);
        }
        changed(position++);
        return Outcome::edited;
    }

    Outcome move_to(std::size_t index) {
        position = index;
        insert = false;
        return Outcome::edited;
    }

    Outcome right() {
        if (position < text.size()) return move_to(position + 1);
        insert = false;
        if (text.size() >= longest_line) return Outcome::beep;
        text += ' ';
        changed(position++);
        return Outcome::edited;
    }

    Outcome backspace() {
        if (position > 0) {
            text.erase(--position, 1);
            changed(position);
        } else if (!text.empty()) {
            text.erase(0, 1);
            changed(0);
        }
        return Outcome::edited;
    }

    Outcome del() {
        if (position < text.size()) {
            text.erase(position, 1);
            changed(position);
        }
        return Outcome::edited;
    }

    Outcome tab() {
        const std::size_t stop = (position / 8 + 1) * 8;
        while (position < stop)
            if (write(' ') == Outcome::beep) return Outcome::beep;
        return Outcome::edited;
    }

    Outcome cut() {
        text.erase(position);
        changed(position);
        insert = false;
        return Outcome::edited;
    }

    Outcome clear() {
        text.clear();
        changed(0);
        return move_to(0);
    }

    Outcome word_left() {
        std::size_t i = position;
        while (i > 0 && !is_word_character(text[i - 1]))
            --i;
        while (i > 0 && is_word_character(text[i - 1]))
            --i;
        return move_to(i);
    }

    Outcome word_right() {
        std::size_t i = position;
        while (i < text.size() && is_word_character(text[i]))
            ++i;
        while (i < text.size() && !is_word_character(text[i]))
            ++i;
        return move_to(i);
    }

    Outcome apply(Key key) {
        if (key.code == 0) {
            switch (key.scan) {
            case 0:
                return Outcome::brk; // Ctrl+Break
            case 71:
                return move_to(0);
            case 75:
                return move_to(position > 0 ? position - 1 : 0);
            case 77:
                return right();
            case 79:
                return move_to(text.size());
            case 82:
                insert = !insert;
                return Outcome::edited;
            case 83:
                return del();
            case 115:
                return word_left();
            case 116:
                return word_right();
            case 117:
                return cut();
            case 133:
            case 134:
                return Outcome::ignored; // F11, F12
            default:
                return key.scan >= 59 && key.scan <= 68 ? Outcome::ignored : Outcome::beep;
            }
        }
        switch (key.code) {
        case 2:
            return word_left();
        case 3:
            return Outcome::brk;
        case 5:
            return cut();
        case 6:
            return word_right();
        case 8:
            return backspace();
        case 9:
            return tab();
        case 11:
            return move_to(0);
        case 13:
            insert = false;
            return Outcome::enter;
        case 14:
            return move_to(text.size());
        case 18:
            insert = !insert;
            return Outcome::edited;
        case 21:
        case 27:
            return clear();
        case 28:
            return right();
        case 29:
            return move_to(position > 0 ? position - 1 : 0);
        // Ctrl+T would switch a key help line on row 30, which this editor does not offer.
        case 10:
        case 20:
            return Outcome::ignored;
        case 7:
        case 12:
        case 30:
        case 31:
            return Outcome::beep;
        default:
            return write(static_cast<char>(key.code));
        }
    }
};

// Where the edited line stands on the screen: the cell of its first character, counted from
// column 0 so that a prompt filling its row puts the line at the start of the next one.
struct LineArea {
    int row = 1;
    int column0 = 0;
    int bottom = last_window_row;

    int row_of(std::size_t index) const {
        return row + (column0 + static_cast<int>(index)) / columns;
    }
    int column_of(std::size_t index) const {
        return (column0 + static_cast<int>(index)) % columns + 1;
    }
};

// Keeps the editor's cursor in the presented frame only while a line is being typed.
struct EditCursorShown {
    Host& host;
    ~EditCursorShown() { host.show_edit_cursor(0, 0, false); }
};

} // namespace

void Console::put_char(std::uint8_t code) {
    if (screen_.cursor_column > columns) new_line();
    draw_glyph(screen_, screen_.cursor_row, screen_.cursor_column, code);
    ++screen_.cursor_column;
}

void Console::put_text(std::string_view text) {
    for (char c : text)
        put_char(static_cast<std::uint8_t>(c));
}

void Console::new_line() {
    screen_.cursor_column = 1;
    if (screen_.cursor_row >= last_window_row) {
        scroll_text_window(screen_);
        screen_.cursor_row = last_window_row;
    } else {
        ++screen_.cursor_row;
    }
}

void Console::fit(std::size_t length) {
    if (screen_.cursor_column != 1 &&
        length > static_cast<std::size_t>(columns + 1 - screen_.cursor_column))
        new_line();
}

void Console::set_cursor(int row, int column) {
    if (row < 1 || row > RasterScreen::text_rows || column < 1 || column > columns)
        throw PlatformError(illegal_function_call);
    screen_.cursor_row = row;
    screen_.cursor_column = column;
}

void Console::print_text(std::string_view text) {
    fit(text.size());
    put_text(text);
    screen_.note_change();
}

void Console::print_line(std::string_view text) {
    fit(text.size());
    put_text(text);
    new_line();
    screen_.note_change();
}

void Console::print_int(std::int16_t value) {
    const std::string form = number_form(value);
    fit(form.size());
    put_text(form);
    screen_.note_change();
}

void Console::print_int_zone(std::int16_t value) {
    const std::string form = number_form(value);
    fit(form.size());
    put_text(form);
    const int next_zone = ((screen_.cursor_column - 1) / zone_width + 1) * zone_width + 1;
    if (next_zone > last_zone_start) {
        new_line();
    } else {
        while (screen_.cursor_column < next_zone)
            put_char(' ');
    }
    screen_.note_change();
}

void Console::print_spaces(int n) {
    long long target = static_cast<long long>(screen_.cursor_column) + std::max(n, 0);
    if (target > columns) target %= columns;
    if (target < screen_.cursor_column) new_line();
    while (screen_.cursor_column < target)
        put_char(' ');
    screen_.note_change();
}

void Console::line_end() {
    new_line();
    screen_.note_change();
}

Key Console::wait_for_key() {
    for (;;) {
        while (!host_.key_waiting())
            host_.wait_for_input(Host::forever);
        if (auto key = host_.take_key()) return *key;
    }
}

std::string Console::edit_line() {
    InputLine line;
    LineArea area{screen_.cursor_row, screen_.cursor_column - 1,
                  std::max(screen_.cursor_row, last_window_row)};
    std::size_t shown = 0; // cells the line takes on the screen, blanks left by deletions included
    EditCursorShown cursor_guard{host_};

    // Scrolls the window until every cell of the line and the edit position is on it.
    auto keep_on_screen = [&] {
        std::size_t last = line.position;
        if (!line.text.empty()) last = std::max(last, line.text.size() - 1);
        while (area.row_of(last) > area.bottom && area.bottom == last_window_row) {
            scroll_text_window(screen_);
            --area.row;
        }
    };
    auto redraw = [&] {
        if (line.changed_from == std::string::npos) return;
        const std::size_t end = std::max(shown, line.text.size());
        for (std::size_t i = line.changed_from; i < end; ++i) {
            const int row = area.row_of(i);
            if (row < 1 || row > area.bottom) continue;
            draw_glyph(screen_, row, area.column_of(i),
                       i < line.text.size() ? static_cast<std::uint8_t>(line.text[i]) : ' ');
        }
        shown = line.text.size();
        line.changed_from = std::string::npos;
    };
    auto show_cursor = [&] {
        const int row = area.row_of(line.position);
        if (row <= area.bottom)
            host_.show_edit_cursor(row, area.column_of(line.position), line.insert);
        else
            host_.show_edit_cursor(0, 0, false);
    };

    keep_on_screen();
    screen_.note_change();
    show_cursor();
    for (;;) {
        const Outcome outcome = line.apply(wait_for_key());
        if (outcome == Outcome::brk) {
            screen_.cursor_row = std::min(area.row_of(line.position), area.bottom);
            screen_.cursor_column = area.column_of(line.position);
            put_text("*Break*");
            close_report(0);
        }
        if (outcome == Outcome::beep) beep();
        keep_on_screen();
        redraw();
        screen_.note_change();
        if (outcome == Outcome::enter) break;
        show_cursor();
    }

    // The text cursor stands behind the last character, as if the line had been printed.
    if (line.text.empty()) {
        screen_.cursor_row = area.row;
        screen_.cursor_column = area.column0 + 1;
    } else {
        screen_.cursor_row = area.row_of(line.text.size() - 1);
        screen_.cursor_column = area.column_of(line.text.size() - 1) + 1;
        if (screen_.cursor_row > area.bottom) {
            screen_.cursor_row = area.bottom;
            screen_.cursor_column = columns + 1;
        }
    }
    return line.text;
}

std::string Console::ask(std::string_view prompt, bool question_mark) {
    put_text(prompt);
    if (question_mark) put_text("? ");
    std::string line = edit_line();
    new_line();
    screen_.note_change();
    return line;
}

void Console::redo_from_start() {
    new_line();
    put_text("Redo from start");
    new_line();
    screen_.note_change();
}

std::int16_t Console::ask_integer(std::string_view prompt) {
    for (;;) {
        const IntegerAnswer answer = read_integer(ask(prompt, true));
        if (answer.overflow) {
            new_line();
            put_text("Overflow");
        } else if (answer.complete) {
            return answer.value;
        }
        redo_from_start();
    }
}

std::string Console::ask_text(std::string_view prompt) {
    for (;;) {
        TextAnswer answer = read_text_field(ask(prompt, true));
        if (answer.complete) return std::move(answer.value);
        redo_from_start();
    }
}

std::string Console::ask_line(std::string_view prompt) {
    return ask(prompt, false);
}

std::string Console::poll_key() {
    auto key = host_.take_key();
    if (!key) return {};
    if (key->code != 0) return std::string(1, static_cast<char>(key->code));
    return std::string{'\0', static_cast<char>(key->scan)};
}

void Console::pause_seconds(std::int32_t n) {
    if (n < 0) return;
    const double end = n >= 1 && n <= 131071 ? host_.now() + n : Host::forever;
    while (!host_.key_waiting() && host_.now() < end)
        host_.wait_for_input(end);
}

void Console::play_tone(int hertz, float ticks) {
    // A longer tone would hold every later tone back for hours.
    if (!(ticks <= max_tone_ticks)) throw PlatformError(illegal_function_call);
    while (host_.now() < host_.tone_end())
        host_.wait_for_input(host_.tone_end());
    if (!(ticks > 0) || hertz <= 0) return;
    host_.start_tone(hertz, ticks / 18.2);
}

void Console::beep() {
    host_.beep();
}

void Console::fatal_error(const PlatformError& error) {
    char location[8];
    std::snprintf(location, sizeof location, "%04X",
                  static_cast<unsigned>(error.number()) & 0xFFFFu);
    new_line();
    put_text(error_message(error.number()));
    put_text(" in ");
    put_text("module ");
    put_text("CELLPAINT");
    put_text(" at address ");
    put_text("0000:");
    put_text(location);
    close_report(255);
}

void Console::close_report(int status) {
    new_line();
    new_line();
    put_text("Hit any key to return to system");
    screen_.note_change();
    try {
        // Keys typed before or during the pause are dropped; only a fresh key ends the report.
        const double end = host_.now() + 0.5;
        while (host_.now() < end) {
            host_.discard_keys();
            host_.wait_for_input(end);
        }
        host_.discard_keys();
        wait_for_key();
    } catch (const ProgramEnd&) {
        throw ProgramEnd{status};
    }
    new_line();
    screen_.note_change();
    throw ProgramEnd{status};
}

} // namespace cellpaint
