// Names under a FileRoot: as given, or confined to the root's directory by the kernel's
// in-root resolution (openat2 with RESOLVE_IN_ROOT), and the reasons given for what a file
// operation met.

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>

#include "platform/file_access.h"
#include "platform/file_system.h"

namespace cellpaint {

namespace file_access {

// `error` is written only on failure, so callers must pass it in as 0. An unconfined root opens
// nothing and leaves `root_` invalid.
Base::Base(const FileRoot& root, int& error) : confined_(root.confined()) {
    if (!confined_) return;
    root_ = Descriptor(::open(root.directory().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!root_.valid()) error = errno;
}

Descriptor Base::open(const std::string& name, int flags, mode_t mode) const {
    if (!confined_) return Descriptor(::openat(AT_FDCWD, name.c_str(), flags, mode));
    open_how how{};
    how.flags = static_cast<std::uint64_t>(flags);
    // openat2 fails with EINVAL on a nonzero mode without O_CREAT, where openat would just ignore
    // it.
    how.mode = (flags & O_CREAT) != 0 ? mode : 0;
    how.resolve = RESOLVE_IN_ROOT | RESOLVE_NO_MAGICLINKS;
    // In-root resolution is refused with EAGAIN when a rename elsewhere races it.
    long fd = -1;
    // Other errors end the loop at once; after 100 refusals the caller gets an invalid descriptor
    // with errno still EAGAIN.
    for (int attempt = 0; attempt < 100; ++attempt) {
        fd = ::syscall(SYS_openat2, root_.get(), name.c_str(), &how, sizeof how);
        if (fd >= 0 || errno != EAGAIN) break;
    }
    return Descriptor(static_cast<int>(fd));
}

Descriptor Base::open_directory(const std::string& name) const {
    Descriptor directory = open(name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // O_PATH needs no read permission on the directory and still serves the *at calls, but fsync
    // on such a descriptor fails, so a save has to tolerate that.
    if (!directory.valid() && errno == EACCES)
        directory = open(name, O_PATH | O_DIRECTORY | O_CLOEXEC);
    return directory;
}

bool Base::has_entry(const std::string& name) const {
    // With O_PATH, O_NOFOLLOW opens a final symbolic link itself, so a dangling one counts as
    // present. Any failure to open, not just ENOENT, gives false.
    return open(name, O_PATH | O_NOFOLLOW | O_CLOEXEC).valid();
}

} // namespace file_access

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
    case EEXIST:
        return "already exists";
    case ENXIO:
        return "not a regular file";
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return "no space left";
    case ENAMETOOLONG:
        return "name too long";
    case EINVAL:
    case EILSEQ:
        return "invalid name";
    case ELOOP:
        return "too many symbolic links";
    case EIO:
        return "input/output error";
    case EMFILE:
    case ENFILE:
        return "too many open files";
    case EBUSY:
    case ETXTBSY:
        return "file is busy";
    case ENOMEM:
        return "out of memory";
    case ENOSYS:
    case EOPNOTSUPP:
        return "not supported";
    default: {
        std::string text = std::strerror(error);
        // Keeps system texts under 25 bytes. With glibc's English messages, EPIPE gives "broken
        // pipe", while EXDEV's "Invalid cross-device link" is exactly 25 bytes and becomes "system
        // error 18".
        if (text.size() >= 25) return "system error " + std::to_string(error);
        if (text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
        return text;
    }
    }
}

} // namespace cellpaint
