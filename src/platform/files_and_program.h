#pragma once

// The binary file channel, the command tail, ending the program and the text helpers of
// file-name handling.

#include <cstddef>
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

    // A missing file is created empty, for reading too; an existing one is never shortened.
    // Read and write falls back to write only, then read only, where the platform refuses it.
    void file_open(const std::string& name, Access access);
    // Bytes past the end read as 0.
    std::int16_t file_read_int16();
    float file_read_real();
    // A short write closes the channel and raises "Disk full"; what was written stays.
    void file_write_int16(std::int16_t value);
    void file_write_real(float value);
    void file_close(int channel = 1);
    void file_close_all();
    bool is_open() const { return fd_ >= 0; }

  private:
    void read_bytes(unsigned char* bytes, std::size_t count);
    void write_bytes(const unsigned char* bytes, std::size_t count);
    // Leaves the channel closed and hands back the descriptor it held.
    int release();

    int fd_ = -1;
    bool readable_ = false;
    bool writable_ = false;
};

// The program's arguments as one command tail: joined by one blank, leading blanks removed,
// a..z upper-cased, trailing blanks kept.
std::string make_command_tail(const std::vector<std::string>& arguments);
// The same text with its letters as typed.
std::string typed_command_tail(const std::vector<std::string>& arguments);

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
