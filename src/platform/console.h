#pragma once

// Text on the raster screen (30 rows of 80 columns of 8 x 16 cells), the questions on it, the
// key poll, the pause, the tone and the error report.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/keys.h"

namespace cellpaint {

// Thrown out of a question when Esc is pressed on its empty answer line: the user leaves the
// question, and whatever asked it ends without changing anything.
struct QuestionLeft {};

class Host;
class PlatformError;
class RasterScreen;

class Console {
  public:
    Console(Host& host, RasterScreen& screen) : host_(host), screen_(screen) {}

    void set_cursor(int row, int column);
    void print_text(std::string_view text);
    void print_line(std::string_view text);
    void print_int(std::int16_t value);
    void print_int_zone(std::int16_t value);
    void print_spaces(int n);

    // A question keeps to its own row: the answer scrolls sideways within its field (up to
    // column 50, the width of the rows below the picture), a refused answer is told on the row
    // below (on its own row when that is the last row of the window) and the question comes
    // back on its row, cleared first. Only a prompt too long for its row still wraps.
    std::int16_t ask_integer(std::string_view prompt);
    std::string ask_text(std::string_view prompt);
    std::string ask_line(std::string_view prompt);

    // The rows the questions since the last call took (their prompts, answers and messages),
    // first and last; none when no question was asked.
    std::optional<std::pair<int, int>> take_question_rows() {
        return std::exchange(asked_rows_, {});
    }

    // Called after a question blanked columns `first` to `last` of a row, so the layer above
    // can draw back what it keeps there; empty for none.
    using RowRestorer = std::function<void(int row, int first, int last)>;
    void on_row_cleared(RowRestorer restore) { row_cleared_ = std::move(restore); }

    // Called when the error report or a break begins, before it waits for its key, so the
    // layer above can keep what would be lost; empty for none.
    void on_report(std::function<void()> reporting) { reporting_ = std::move(reporting); }

    // The oldest buffered key, none when none is: a value to compare with the names in
    // platform/keys.h.
    std::optional<Key> poll_key();
    // Takes the oldest key only when it is `key`; any other stays for whoever reads next.
    bool take_key_if(Key key);
    void pause_seconds(std::int32_t n);
    static constexpr float max_tone_ticks = 65535;
    // Duration in clock ticks of 1/18.2 s, at most max_tone_ticks; returns while the tone sounds.
    void play_tone(int hertz, float ticks);
    void beep();

    // The error report for an error nobody handles; ends the program with status 255.
    [[noreturn]] void fatal_error(const PlatformError& error);

  private:
    // These draw without telling the screen; each public operation notes its change once.
    void put_char(std::uint8_t code);
    void put_text(std::string_view text);
    void new_line();
    // A line end first when an item of `length` would not fit the rest of the row.
    void fit(std::size_t length);

    // Where an answer is typed: one row, from `first` to `last` column.
    struct Field {
        int row = 1;
        int first = 1;
        int last = 1;
    };

    // Asks until `refusal` finds nothing to say about the line (an empty text); the line.
    std::string ask(std::string_view prompt, bool question_mark,
                    const std::function<std::string_view(const std::string&)>& refusal);
    // Edits a line in the field at the cursor; the field, the line in `line`.
    Field edit_line(std::string& line);
    void clear_columns(int row, int first, int last);
    Key wait_for_key();

    // The end shared by the error report and a break: wait for a key, then leave.
    [[noreturn]] void close_report(int status);

    Host& host_;
    RasterScreen& screen_;
    RowRestorer row_cleared_;
    std::function<void()> reporting_;
    std::uint64_t scrolls_ = 0; // how often the text window has scrolled
    std::optional<std::pair<int, int>> asked_rows_;
    void note_question_row(int row);
};

} // namespace cellpaint
