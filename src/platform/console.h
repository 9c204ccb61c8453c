#pragma once

// Text on the raster screen (30 rows of 80 columns of 8 x 16 cells), the questions on it, the
// key poll, the pause, the tone and the error report.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/keys.h"

namespace cellpaint {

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
    void line_end();

    std::int16_t ask_integer(std::string_view prompt);
    std::string ask_text(std::string_view prompt);
    std::string ask_line(std::string_view prompt);

    // "" when no key is buffered; one character for a character key; code 0 and the scan
    // code for an extended key.
    std::string poll_key();
    // The same poll as a key value, to compare with the names in platform/keys.h.
    std::optional<Key> poll_key_value();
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

    // The prompt, the edited line and the line end behind it; the line as typed.
    std::string ask(std::string_view prompt, bool question_mark);
    std::string edit_line();
    void redo_from_start();
    Key wait_for_key();

    // The end shared by the error report and a break: wait for a key, then leave.
    [[noreturn]] void close_report(int status);

    Host& host_;
    RasterScreen& screen_;
};

} // namespace cellpaint
