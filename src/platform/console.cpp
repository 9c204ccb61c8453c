#include "platform/console.h"

#include "host/host.h"
#include "platform/errors.h"
#include "platform/raster_screen.h"

namespace cellpaint {

// TODO: text output, questions and the line editor.
void Console::set_cursor(int row, int column) {
    screen_.cursor_row = row;
    screen_.cursor_column = column;
}
void Console::print_text(std::string_view) {}
void Console::print_line(std::string_view) {}
void Console::print_int(std::int16_t) {}
void Console::print_int_zone(std::int16_t) {}
void Console::print_spaces(int) {}
void Console::line_end() {}
std::int16_t Console::ask_integer(std::string_view) { return 0; }
std::string Console::ask_text(std::string_view) { return {}; }
std::string Console::ask_line(std::string_view) { return {}; }
std::string Console::poll_key() {
    auto key = host_.take_key();
    if (!key) return {};
    if (key->code != 0) return std::string(1, static_cast<char>(key->code));
    return std::string{'\0', static_cast<char>(key->scan)};
}
void Console::pause_seconds(std::int32_t) {}
void Console::play_tone(int, float) {}
void Console::beep() {}
void Console::fatal_error(const PlatformError&) { throw ProgramEnd{255}; }

} // namespace cellpaint
