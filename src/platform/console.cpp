#include "platform/console.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/host.h"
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
        wait_until(host_, Host::forever, [&] { return host_.key_waiting(); });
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
        std::size_t last = line.position();
        if (!line.text().empty()) last = std::max(last, line.text().size() - 1);
        while (area.row_of(last) > area.bottom && area.bottom == last_window_row) {
            scroll_text_window(screen_);
            --area.row;
        }
    };
    auto redraw = [&] {
        const std::size_t changed_from = line.take_changed_from();
        if (changed_from == std::string::npos) return;
        const std::string& text = line.text();
        const std::size_t end = std::max(shown, text.size());
        for (std::size_t i = changed_from; i < end; ++i) {
            const int row = area.row_of(i);
            if (row < 1 || row > area.bottom) continue;
            draw_glyph(screen_, row, area.column_of(i),
                       i < text.size() ? static_cast<std::uint8_t>(text[i]) : ' ');
        }
        shown = text.size();
    };
    auto show_cursor = [&] {
        const int row = area.row_of(line.position());
        if (row <= area.bottom)
            host_.show_edit_cursor(row, area.column_of(line.position()), line.insert());
        else
            host_.show_edit_cursor(0, 0, false);
    };

    keep_on_screen();
    screen_.note_change();
    show_cursor();
    for (;;) {
        const EditOutcome outcome = line.apply(wait_for_key());
        if (outcome == EditOutcome::brk) {
            screen_.cursor_row = std::min(area.row_of(line.position()), area.bottom);
            screen_.cursor_column = area.column_of(line.position());
            put_text("*Break*");
            close_report(0);
        }
        if (outcome == EditOutcome::beep) beep();
        keep_on_screen();
        redraw();
        screen_.note_change();
        if (outcome == EditOutcome::enter) break;
        show_cursor();
    }

    // The text cursor stands behind the last character, as if the line had been printed.
    const std::size_t length = line.text().size();
    if (length == 0) {
        screen_.cursor_row = area.row;
        screen_.cursor_column = area.column0 + 1;
    } else {
        screen_.cursor_row = area.row_of(length - 1);
        screen_.cursor_column = area.column_of(length - 1) + 1;
        if (screen_.cursor_row > area.bottom) {
            screen_.cursor_row = area.bottom;
            screen_.cursor_column = columns + 1;
        }
    }
    return line.text();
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

std::optional<Key> Console::poll_key_value() {
    return host_.take_key();
}

std::string Console::poll_key() {
    const auto key = poll_key_value();
    if (!key) return {};
    if (key->code != 0) return std::string(1, static_cast<char>(key->code));
    return std::string{'\0', static_cast<char>(key->scan)};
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
    } catch (const ProgramEnd&) {
        throw ProgramEnd{status};
    }
    new_line();
    screen_.note_change();
    throw ProgramEnd{status};
}

} // namespace cellpaint
