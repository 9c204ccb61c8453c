#include "platform/file_identity.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <linux/openat2.h>
#include <optional>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace cellpaint {

namespace {

struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    friend bool operator==(const Identity&, const Identity&) = default;
};

std::optional<Identity> identity(int base, bool confined, const std::string& name) {
    if (name.empty() || name.find('\0') != std::string::npos) return std::nullopt;
    struct stat info {};
    if (!confined) {
        if (::stat(name.c_str(), &info) != 0) return std::nullopt;
        return Identity{info.st_dev, info.st_ino};
    }
    open_how how{};
    how.flags = O_PATH | O_CLOEXEC;
    how.resolve = RESOLVE_IN_ROOT | RESOLVE_NO_MAGICLINKS;
    long fd = -1;
    // In-root resolution is refused with EAGAIN when a rename elsewhere races it.
    for (int attempt = 0; attempt < 100; ++attempt) {
        fd = ::syscall(SYS_openat2, base, name.c_str(), &how, sizeof how);
        if (fd >= 0 || errno != EAGAIN) break;
    }
    if (fd < 0) return std::nullopt;
    const bool known = ::fstat(static_cast<int>(fd), &info) == 0;
    ::close(static_cast<int>(fd));
    if (!known) return std::nullopt;
    return Identity{info.st_dev, info.st_ino};
}

} // namespace

bool same_file(const FileRoot& root, const std::string& a, const std::string& b) {
    int base = AT_FDCWD;
    if (root.confined()) {
        base = ::open(root.directory().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (base < 0) return false;
    }
    const std::optional<Identity> first = identity(base, root.confined(), a);
    const bool same = first && first == identity(base, root.confined(), b);
    if (base != AT_FDCWD) ::close(base);
    return same;
}

} // namespace cellpaint
