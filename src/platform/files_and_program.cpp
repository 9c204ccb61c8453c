/*
 * Opens, reads, writes and closes a single file through a POSIX descriptor, and offers small text
 * helpers for command arguments and strings. Opening stores the descriptor with a read flag and a
 * write flag; transfers check these before touching the file, and closing clears all three through
 * release(). Numbers pass through byte buffers in low-byte-first order, whatever the machine's own
 * order. Failures leave as PlatformError, with system error numbers reduced to the program's own
 * codes.
 */
#include "platform/files_and_program.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/errors.h"

namespace cellpaint {

namespace {

// Several system errors share one program code, and a number not listed becomes
// path_file_access_error.
int open_error(int code) {
    switch (code) {
    case ENOENT:
    case ENOTDIR:
        return path_not_found;
    case EACCES:
    case EROFS:
    case EISDIR:
        return path_file_access_error;
    case EPERM:
    case ETXTBSY:
    case EBUSY:
        return permission_denied;
    case EMFILE:
    case ENFILE:
        return too_many_files;
    case ENAMETOOLONG:
    case EINVAL:
    case ELOOP:
        return bad_file_name;
    case ENOSPC:
    case EDQUOT:
        return disk_full;
    case ENXIO:
    case ENODEV:
    case EIO:
        return device_io_error;
    default:
        return path_file_access_error;
    }
}

// Only these errors make a read_write open try again with less access; others, such as EMFILE, end
// the attempt at once.
bool refused(int code) {
    return code == EACCES || code == EPERM || code == EROFS;
}

// Non-blocking only while opening, so a named pipe without a partner cannot hang the program.
int open_file(const std::string& name, int flags) {
    int fd;
    do {
        fd = ::open(name.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    } while (fd < 0 && errno == EINTR);
    // Blocking mode must return before any transfer: read_bytes would take EAGAIN for a device
    // error. On a failed open this block is skipped, so errno still holds the reason for the
    // caller.
    if (fd >= 0) {
        const int status = ::fcntl(fd, F_GETFL);
        if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
    }
    return fd;
}

bool is_upper(char c) {
    return c >= 'A' && c <= 'Z';
}
bool is_lower(char c) {
    return c >= 'a' && c <= 'z';
}

} // namespace

// Even read access creates a missing file, which then reads as zeros. The members are set last, so
// a throw leaves the channel closed.
void FileChannel::file_open(const std::string& name, Access access) {
    if (is_open()) throw PlatformError(file_already_open);
    // c_str() would end at an embedded null and open a different, shorter name.
    if (name.empty() || name.find('\0') != std::string::npos) throw PlatformError(bad_file_name);
    int fd = -1;
    bool readable = access != Access::write;
    bool writable = access != Access::read;
    switch (access) {
    case Access::read:
        fd = open_file(name, O_RDONLY | O_CREAT);
        break;
    case Access::write:
        fd = open_file(name, O_WRONLY | O_CREAT);
        break;
    // Access narrows in steps: both, then write only, then read only. A file the user may only
    // read thus ends with readable_ true and writable_ false, and a later write is refused by
    // write_bytes.
    case Access::read_write: {
        fd = open_file(name, O_RDWR | O_CREAT);
        const int first_error = errno;
        if (fd < 0 && refused(errno)) {
            fd = open_file(name, O_WRONLY | O_CREAT);
            readable = false;
        }
        if (fd < 0 && refused(errno)) {
            fd = open_file(name, O_RDONLY);
            readable = true;
            writable = false;
            // The last try cannot create; a missing file there is not why opening failed.
            if (fd < 0 && errno == ENOENT) errno = first_error;
        }
        break;
    }
    }
    if (fd < 0) throw PlatformError(open_error(errno));
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        throw PlatformError(path_file_access_error);
    }
    fd_ = fd;
    readable_ = readable;
    writable_ = writable;
}

// End of file is no error: bytes not reached stay zero. With the single byte 5 left,
// file_read_int16 returns 5.
void FileChannel::read_bytes(unsigned char* bytes, std::size_t count) {
    if (!is_open()) throw PlatformError(bad_file_name_or_number);
    if (!readable_) throw PlatformError(path_file_access_error);
    std::memset(bytes, 0, count);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(fd_, bytes + done, count - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            throw PlatformError(device_io_error);
        }
    }
}

// Continues after short writes until count bytes are out. Unlike a failed read, a failed write
// closes the channel before throwing.
void FileChannel::write_bytes(const unsigned char* bytes, std::size_t count) {
    if (!is_open()) throw PlatformError(bad_file_name_or_number);
    if (!writable_) throw PlatformError(path_file_access_error);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(fd_, bytes + done, count - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // The retry after a short write is what tells a full disk from a failing device.
        const int error = n == 0 || errno == ENOSPC || errno == EFBIG || errno == EDQUOT
                              ? disk_full
                              : device_io_error;
        // The error code is chosen before this call because closing may change errno.
        file_close_all();
        throw PlatformError(error);
    }
}

// Bytes 254, 255 combine to 65535 - 1 = 65534, which becomes -2 as a signed value.
std::int16_t FileChannel::file_read_int16() {
    unsigned char b[2];
    read_bytes(b, sizeof b);
    return static_cast<std::int16_t>(b[0] | (b[1] << 8));
}

float FileChannel::file_read_real() {
    unsigned char b[4];
    read_bytes(b, sizeof b);
    // Each byte is widened to unsigned first; a top byte of 128 or more would not fit a signed int
    // after the shift by 24. Bytes 0, 0, 128, 63 give 0x3F800000, which is 1.0.
    const std::uint32_t bits =
        static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
        (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
    return std::bit_cast<float>(bits);
}

void FileChannel::file_write_int16(std::int16_t value) {
    const auto bits = static_cast<std::uint16_t>(value);
    const unsigned char b[2] = {static_cast<unsigned char>(bits & 255),
                                static_cast<unsigned char>(bits >> 8)};
    write_bytes(b, sizeof b);
}

void FileChannel::file_write_real(float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    const unsigned char b[4] = {
        static_cast<unsigned char>(bits & 255), static_cast<unsigned char>((bits >> 8) & 255),
        static_cast<unsigned char>((bits >> 16) & 255), static_cast<unsigned char>(bits >> 24)};
    write_bytes(b, sizeof b);
}

// Numbers 2 to 255 are accepted but do nothing, as only channel 1 can hold a file; 0 or 256
// throws.
void FileChannel::file_close(int channel) {
    if (channel < 1 || channel > 255) throw PlatformError(bad_file_name_or_number);
    if (channel != 1 || fd_ < 0) return;
    // Copied now because release() clears the flag.
    const bool wrote = writable_;
    const int fd = release();
    // Some file systems report a failed write only when the file is closed; a save must not
    // look successful then.
    if (::close(fd) != 0 && wrote && errno != EINTR)
        throw PlatformError(errno == ENOSPC || errno == EDQUOT ? disk_full : device_io_error);
}

// Ignores a close error, unlike file_close, so write_bytes can still throw its own error
// afterwards.
void FileChannel::file_close_all() {
    if (fd_ >= 0) ::close(release());
}

// Hands the descriptor to the caller, who must close it; the channel counts as closed from here
// on.
int FileChannel::release() {
    const int fd = fd_;
    fd_ = -1;
    readable_ = false;
    writable_ = false;
    return fd;
}

std::string typed_command_tail(const std::vector<std::string>& arguments) {
    std::string tail;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0) tail += ' ';
        tail += arguments[i];
    }
    // For a tail of spaces only, the search returns npos; min turns that into the full length, so
    // everything is erased. Trailing spaces stay.
    tail.erase(0, std::min(tail.find_first_not_of(' '), tail.size()));
    return tail;
}

std::string make_command_tail(const std::vector<std::string>& arguments) {
    std::string tail = typed_command_tail(arguments);
    for (char& c : tail) {
        if (is_lower(c)) c = static_cast<char>(c - 'a' + 'A');
    }
    return tail;
}

void end_program(FileChannel& channel) {
    channel.file_close_all();
    throw ProgramEnd{0};
}

// Changes A to Z only, independent of locale, so bytes of accented letters pass through.
std::string lower_case(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (is_upper(c)) c = static_cast<char>(c - 'A' + 'a');
    }
    return result;
}

std::string trim_left(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string() : std::string(text.substr(first));
}

std::string trim_right(std::string_view text) {
    const auto last = text.find_last_not_of(' ');
    return last == std::string_view::npos ? std::string() : std::string(text.substr(0, last + 1));
}

// Positions count from 1, with 0 for not found: "c" in "abc" gives 3. An empty search gives 1,
// except in an empty text, where the result is 0.
int find_text(std::string_view text, std::string_view searched) {
    if (text.empty()) return 0;
    const auto at = text.find(searched);
    return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

std::string left_text(std::string_view text, int n) {
    // Checked before the cast, which would turn -1 into a huge count and return the whole text. An
    // n beyond the length does return all of it.
    if (n < 0) throw PlatformError(illegal_function_call);
    return std::string(text.substr(0, static_cast<std::size_t>(n)));
}

} // namespace cellpaint
