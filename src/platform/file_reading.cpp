// Whole-file reading: regular files only, never waiting on a FIFO or a device.

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_access.h"
#include "platform/file_system.h"

namespace cellpaint {

using file_access::Base;
using file_access::Descriptor;
using file_access::unusable_name;

FileStart read_file_start(const FileRoot& root, const std::string& name, std::size_t limit) {
    FileStart result;
    if (unusable_name(name)) {
        result.outcome.error = ENOENT;
        result.missing = true;
        return result;
    }
    const Base base(root, result.outcome.error);
    if (!result.outcome) return result;
    // Sets the error unless the descriptor is a regular file; `size` gets its size.
    const auto regular = [&result](int fd, std::size_t& size) {
        struct stat info {};
        if (::fstat(fd, &info) != 0)
            result.outcome.error = errno;
        else if (!S_ISREG(info.st_mode))
            result.outcome.error = S_ISDIR(info.st_mode) ? EISDIR : ENXIO;
        size = static_cast<std::size_t>(std::max<off_t>(info.st_size, 0));
        return static_cast<bool>(result.outcome);
    };
    // Looked at before it is opened for reading, since opening a device or a FIFO for reading
    // can wait or act on the device.
    std::size_t size = 0;
    {
        const Descriptor probe = base.open(name, O_PATH | O_CLOEXEC);
        if (!probe.valid()) {
            result.outcome.error = errno;
            result.missing = errno == ENOENT;
            return result;
        }
        if (!regular(probe.get(), size)) return result;
    }
    const Descriptor file = base.open(name, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (!file.valid()) {
        result.outcome.error = errno;
        result.missing = errno == ENOENT;
        return result;
    }
    if (!regular(file.get(), size)) return result;
    result.outcome.error = file_access::read_to_end(file.get(), size, limit, result.bytes);
    return result;
}

int file_access::read_to_end(int fd, std::size_t size, std::size_t limit,
                             std::vector<std::uint8_t>& bytes) {
    // Sized by the file rather than the limit, so a generous limit costs nothing, and a page
    // more, where the read that finds the end goes: the buffer of a file that keeps its size
    // never grows. A file that grows meanwhile is still read up to the limit.
    const auto page = static_cast<std::size_t>(std::max(::sysconf(_SC_PAGESIZE), 4096L));
    bytes.resize(std::min(limit, size + page));
    std::size_t done = 0;
    while (done < limit) {
        if (done == bytes.size()) bytes.resize(std::min(limit, done + 65536));
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            bytes.clear();
            return errno;
        }
    }
    bytes.resize(done);
    return 0;
}

} // namespace cellpaint
