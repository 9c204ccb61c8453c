#include "platform/console.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host_api/host.h"
#include "platform/answer_parsing.h"
#include "platform/errors.h"
#include "platform/font_8x16.h"
#include "platform/line_editor.h"
#include "platform/raster_screen.h"
#include "platform/waiting.h"

namespace cellpaint {

namespace {

constexpr int cell_width = 8;
constexpr int cell_height = 16;
constexpr int columns = RasterScreen::text_columns;
constexpr int last_window_row = 29;
constexpr int zone_width = 14;
constexpr int last_zone_start = 57;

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

std::string number_form(std::int16_t value) {
    std::string form(1, value < 0 ? '-' : ' ');
    form += std::to_string(value < 0 ? -static_cast<int>(value) : value);
    form += ' ';
    return form;
}

// The rows below the picture are 50 columns wide; an answer that starts in them stays there.
constexpr int field_last_column = 50;
constexpr std::string_view redo_text = "Redo from start";
// The overflow report and the redo request share the message row, a print zone apart.
constexpr std::string_view overflow_text = "Overflow      Redo from start";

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
        ++scrolls_;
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

Key Console::wait_for_key() {
    for (;;) {
        wait_until(host_, Host::forever, [&] { return host_.key_waiting(); });
        if (auto key = host_.take_key()) return *key;
    }
}

Console::Field Console::edit_line(std::string& typed) {
    // A prompt that filled its row leaves the answer the start of the next one.
    if (screen_.cursor_column > columns) new_line();
    const int row = screen_.cursor_row;
    const int first = screen_.cursor_column;
    const Field field{row, first, first <= field_last_column ? field_last_column : columns};
    const std::size_t width = static_cast<std::size_t>(field.last - field.first + 1);

    InputLine line;
    std::size_t view = 0; // index of the character in the field's first cell
    // What each cell of the field shows: -1 while the line has not reached it, so a cell the
    // line never took keeps what the row showed before.
    std::vector<int> shown(width, -1);
    EditCursorShown cursor_guard{host_};

    auto redraw = [&] {
        const std::string& text = line.text();
        const std::size_t position = line.position();
        // The edit position stays in the field; when text goes, the field fills up from the left.
        if (position < view) view = position;
        if (position >= view + width) view = position + 1 - width;
        view = std::min(view, text.size() + 1 > width ? text.size() + 1 - width : 0);
        for (std::size_t k = 0; k < width; ++k) {
            const std::size_t i = view + k;
            const int wanted = i < text.size() ? static_cast<std::uint8_t>(text[i])
                               : shown[k] >= 0 ? ' '
                                               : -1;
            if (wanted < 0 || wanted == shown[k]) continue;
            draw_glyph(screen_, row, first + static_cast<int>(k),
                       static_cast<std::uint8_t>(wanted));
            shown[k] = wanted;
        }
        screen_.note_change();
    };
    auto cursor_column = [&] { return first + static_cast<int>(line.position() - view); };

    screen_.note_change();
    host_.show_edit_cursor(row, cursor_column(), line.insert());
    for (;;) {
        const Key key = wait_for_key();
        // Esc empties a line; on one that is empty already it leaves the question.
        if (key == keys::esc && line.text().empty()) throw QuestionLeft{};
        const EditOutcome outcome = line.apply(key);
        if (outcome == EditOutcome::brk) {
            // The report replaces the question, so nothing of the line editor stays lit.
            host_.show_edit_cursor(0, 0, false);
            screen_.cursor_row = row;
            screen_.cursor_column = cursor_column();
            put_text("*Break*");
            close_report(0);
        }
        if (outcome == EditOutcome::beep) beep();
        redraw();
        if (outcome == EditOutcome::enter) break;
        host_.show_edit_cursor(row, cursor_column(), line.insert());
    }

    // The text cursor stands behind the last character shown, as if the line had been printed.
    typed = line.text();
    screen_.cursor_row = row;
    screen_.cursor_column = first + static_cast<int>(std::min(typed.size() - view, width));
    return field;
}

void Console::clear_columns(int row, int first, int last) {
    for (int column = first; column <= last; ++column)
        draw_glyph(screen_, row, column, ' ');
    if (row_cleared_) row_cleared_(row, first, last);
}

void Console::note_question_row(int row) {
    if (!asked_rows_)
        asked_rows_ = std::pair{row, row};
    else
        asked_rows_ =
            std::pair{std::min(asked_rows_->first, row), std::max(asked_rows_->second, row)};
}

std::string Console::ask(std::string_view prompt, bool question_mark,
                         const std::function<std::string_view(const std::string&)>& refusal) {
    int start_row = screen_.cursor_row;
    const int start_column = screen_.cursor_column;
    int message_row = 0; // where a refusal is shown, 0 while none is
    note_question_row(start_row);
    for (;;) {
        const std::uint64_t scrolls_before = scrolls_;
        put_text(prompt);
        if (question_mark) put_text("? ");
        std::string line;
        const Field field = edit_line(line);
        // Only a prompt that wraps off the last row scrolls; the question then starts higher up.
        start_row = std::max(1, start_row - static_cast<int>(scrolls_ - scrolls_before));
        note_question_row(field.row);
        const std::string_view message = refusal(line);
        if (message.empty()) {
            if (message_row != 0) clear_columns(message_row, 1, field_last_column);
            // The line end behind the answer; on the last row it stays there, as scrolling
            // would take the whole picture up with it.
            screen_.cursor_column = 1;
            if (field.row < last_window_row) ++screen_.cursor_row;
            screen_.note_change();
            return line;
        }
        const int cleared_to = std::max(field_last_column, field.last);
        if (field.row < last_window_row) {
            message_row = field.row + 1;
            note_question_row(message_row);
            clear_columns(message_row, 1, field_last_column);
            screen_.cursor_row = message_row;
            screen_.cursor_column = 1;
            put_text(message);
        } else {
            // No row below: the message takes the question's row for a moment, then the
            // question comes back there; a key typed meanwhile ends the wait and is kept.
            clear_columns(field.row, 1, cleared_to);
            screen_.cursor_row = field.row;
            screen_.cursor_column = 1;
            put_text(message);
            screen_.note_change();
            pause_seconds(1);
        }
        // Text left of the question on its first row belongs to whoever printed it there.
        for (int row = start_row; row <= field.row; ++row)
            clear_columns(row, row == start_row ? start_column : 1, cleared_to);
        screen_.cursor_row = start_row;
        screen_.cursor_column = start_column;
        screen_.note_change();
    }
}

std::int16_t Console::ask_integer(std::string_view prompt) {
    IntegerAnswer answer;
    ask(prompt, true, [&](const std::string& line) {
        answer = read_integer(line);
        return answer.overflow ? overflow_text : answer.complete ? std::string_view{} : redo_text;
    });
    return answer.value;
}

std::string Console::ask_text(std::string_view prompt) {
    TextAnswer answer;
    ask(prompt, true, [&](const std::string& line) {
        answer = read_text_field(line);
        return answer.complete ? std::string_view{} : redo_text;
    });
    return std::move(answer.value);
}

std::string Console::ask_line(std::string_view prompt) {
    return ask(prompt, false, [](const std::string&) { return std::string_view{}; });
}

std::optional<Key> Console::poll_key() {
    return host_.take_key();
}

bool Console::take_key_if(Key key) {
    if (host_.peek_key() != key) return false;
    (void)host_.take_key();
    return true;
}

void Console::pause_seconds(std::int32_t n) {
    if (n < 0) return;
    const double end = n >= 1 && n <= 131071 ? host_.now() + n : Host::forever;
    wait_until(host_, end, [&] { return host_.key_waiting(); });
}

void Console::play_tone(int hertz, float ticks) {
    // A longer tone would hold every later tone back for hours.
    if (!(ticks <= max_tone_ticks)) throw PlatformError(illegal_function_call);
    wait_until(host_, host_.tone_end());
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
    if (reporting_) reporting_();
    new_line();
    new_line();
    put_text("Hit any key to return to system");
    screen_.note_change();
    try {
        // Keys typed before or during the pause are dropped; only a fresh key ends the report.
        wait_until(host_, host_.now() + 0.5, [&] {
            host_.discard_keys();
            return false;
        });
        wait_for_key();
    } catch (const ProgramEnd& end) {
        if (end.terminated) throw;
        throw ProgramEnd{status};
    }
    new_line();
    screen_.note_change();
    throw ProgramEnd{status};
}

} // namespace cellpaint
