#include "platform/files_and_program.h"

#include "platform/errors.h"

namespace cellpaint {

// TODO: the file channel and the text helpers.
void FileChannel::file_open(const std::string&, Access) {}
std::int16_t FileChannel::file_read_int16() { return 0; }
float FileChannel::file_read_real() { return 0; }
void FileChannel::file_write_int16(std::int16_t) {}
void FileChannel::file_write_real(float) {}
void FileChannel::file_close(int) {}
void FileChannel::file_close_all() {}

std::string make_command_tail(const std::vector<std::string>&) { return {}; }

void end_program(FileChannel& channel) {
    channel.file_close_all();
    throw ProgramEnd{0};
}

std::string lower_case(std::string_view text) { return std::string(text); }
std::string trim_left(std::string_view text) { return std::string(text); }
std::string trim_right(std::string_view text) { return std::string(text); }
int find_text(std::string_view, std::string_view) { return 0; }
std::string left_text(std::string_view text, int) { return std::string(text); }

} // namespace cellpaint
