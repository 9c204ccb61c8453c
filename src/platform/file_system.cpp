#include "platform/file_system.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cellpaint {

namespace {

// Closes the descriptor on every path.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

std::string path_of(const FileRoot& root, const std::string& name) {
    return root.confined() ? root.directory() + "/" + name : name;
}

} // namespace

std::string FileOutcome::reason() const {
    switch (error) {
    case 0:
        return "done";
    case ENOENT:
    case ENOTDIR:
        return "no such directory";
    case EACCES:
    case EPERM:
        return "permission denied";
    case EROFS:
        return "read-only file system";
    case EISDIR:
        return "is a directory";
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return "no space left";
    case ENAMETOOLONG:
        return "name too long";
    case EIO:
        return "input/output error";
    default:
        return std::strerror(error);
    }
}

FileStart read_file_start(const FileRoot& root, const std::string& name, std::size_t limit) {
    FileStart result;
    if (name.empty() || name.find('\0') != std::string::npos) {
        result.outcome.error = ENOENT;
        result.missing = true;
        return result;
    }
    Descriptor file{
        ::open(path_of(root, name).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)};
    if (file.fd < 0) {
        result.outcome.error = errno;
        result.missing = errno == ENOENT;
        return result;
    }
    struct stat info {};
    if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        result.outcome.error = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        return result;
    }
    result.bytes.resize(limit);
    std::size_t done = 0;
    while (done < limit) {
        const ssize_t n = ::read(file.fd, result.bytes.data() + done, limit - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            result.outcome.error = errno;
            result.bytes.clear();
            return result;
        }
    }
    result.bytes.resize(done);
    return result;
}

FileOutcome write_file_start(const FileRoot& root, const std::string& name,
                             std::span<const std::uint8_t> bytes) {
    FileOutcome outcome;
    if (name.empty() || name.find('\0') != std::string::npos) {
        outcome.error = ENOENT;
        return outcome;
    }
    Descriptor file{
        ::open(path_of(root, name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666)};
    if (file.fd < 0) {
        outcome.error = errno;
        return outcome;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(file.fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n == 0) {
            outcome.error = ENOSPC;
            return outcome;
        } else if (errno != EINTR) {
            outcome.error = errno;
            return outcome;
        }
    }
    const int fd = file.fd;
    file.fd = -1;
    if (::close(fd) != 0 && errno != EINTR) outcome.error = errno;
    return outcome;
}

} // namespace cellpaint
