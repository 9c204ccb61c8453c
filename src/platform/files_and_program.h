#pragma once

// The binary file channel, the command tail, ending the program and the text helpers of
// file-name handling.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace cellpaint {

enum class Access { read, write, read_write };

// Channel 1: one file at a time, read and written sequentially in 2-byte integers and
// 4-byte reals, little-endian.
class FileChannel {
public:
    FileChannel() = default;
    FileChannel(const FileChannel&) = delete;
    FileChannel& operator=(const FileChannel&) = delete;
    ~FileChannel() { file_close_all(); }

    void file_open(const std::string& name, Access access);
    std::int16_t file_read_int16();
    float file_read_real();
    void file_write_int16(std::int16_t value);
    void file_write_real(float value);
    void file_close(int channel = 1);
    void file_close_all();
    bool is_open() const { return file_ != nullptr; }

private:
    std::FILE* file_ = nullptr;
};

// The program's arguments as one command tail: joined by one blank, leading blanks removed,
// a..z upper-cased, trailing blanks kept.
std::string make_command_tail(const std::vector<std::string>& arguments);

// Ends the program normally: every channel closed, status 0.
[[noreturn]] void end_program(FileChannel& channel);

std::string lower_case(std::string_view text);
std::string trim_left(std::string_view text);
std::string trim_right(std::string_view text);
// 1-based position of the first `searched` in `text`, 0 if none; "" is found at 1 in any
// non-empty text.
int find_text(std::string_view text, std::string_view searched);
std::string left_text(std::string_view text, int n);

} // namespace cellpaint
