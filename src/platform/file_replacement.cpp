// Writing a file safely: the new content goes to a temporary file beside the target, is
// flushed and renamed over it, keeping the old file's mode, owner and links; where only
// writing in place is allowed, the file is written in place.

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_access.h"
#include "platform/file_system.h"

namespace cellpaint {

namespace {

using file_access::Base;
using file_access::Descriptor;
using file_access::TerminationSignalsHeld;
using file_access::unusable_name;
using file_access::write_all_at;

// The directory part of `name` ("." when it has none) and its last component.
std::pair<std::string, std::string> split_last(const std::string& name) {
    const std::size_t slash = name.rfind('/');
    if (slash == std::string::npos) return {".", name};
    return {slash == 0 ? "/" : name.substr(0, slash), name.substr(slash + 1)};
}

// The directory entry a save replaces, found by following symbolic links the way an
// ordinary open would, each relative link target read against the link's directory.
struct Target {
    Descriptor directory;
    std::string leaf; // one component, never "." or ".."
    bool exists = false;
    struct stat info {};
};

constexpr int link_limit = 40;

int find_target(const Base& base, std::string name, Target& target) {
    for (int hops = 0;; ++hops) {
        auto [directory_name, leaf] = split_last(name);
        target.directory = base.open_directory(directory_name);
        if (!target.directory.valid()) return errno;
        if (leaf.empty() || leaf == "." || leaf == "..") return EISDIR;
        if (::fstatat(target.directory.get(), leaf.c_str(), &target.info, AT_SYMLINK_NOFOLLOW) !=
            0) {
            if (errno != ENOENT) return errno;
            target.leaf = std::move(leaf);
            target.exists = false;
            return 0;
        }
        if (!S_ISLNK(target.info.st_mode)) {
            target.leaf = std::move(leaf);
            target.exists = true;
            return 0;
        }
        if (hops == link_limit) return ELOOP;
        char link[PATH_MAX];
        const ssize_t length =
            ::readlinkat(target.directory.get(), leaf.c_str(), link, sizeof link);
        if (length < 0) return errno;
        if (static_cast<std::size_t>(length) == sizeof link) return ENAMETOOLONG;
        const std::string destination(link, static_cast<std::size_t>(length));
        name = destination.starts_with('/') ? destination : directory_name + "/" + destination;
    }
}

// Copies `from` beyond `offset` to the same place in `to`.
int copy_tail(int from, int to, off_t offset) {
    std::uint8_t chunk[65536];
    for (;;) {
        const ssize_t n = ::pread(from, chunk, sizeof chunk, offset);
        if (n == 0) return 0;
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (const int error = write_all_at(to, chunk, static_cast<std::size_t>(n), offset))
            return error;
        offset += n;
    }
}

bool permission_error(int error) {
    return error == EACCES || error == EPERM || error == EROFS;
}

// The largest old file whose tail a save keeps. A picture file is never near it (a 100 x 100
// one is 20,066 bytes); copying the gigabytes of a file that is no picture of ours would block
// the window and fill the disk, so a larger file becomes the new content alone.
constexpr off_t largest_kept_tail_file = off_t{1} << 20;

// The result of replacing a file: 0, an error, or the sign that only writing in place can do.
constexpr int only_in_place = -1;

// Renames the finished temporary file to the target, over an existing one unless refused.
int rename_into_place(const Target& target, const std::string& name, Existing existing) {
    const int directory = target.directory.get();
    if (existing != Existing::refuse)
        return ::renameat(directory, name.c_str(), directory, target.leaf.c_str()) == 0 ? 0 : errno;
    if (::renameat2(directory, name.c_str(), directory, target.leaf.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
    // A file system without the flag: a new hard link is refused just as surely.
    if (::linkat(directory, name.c_str(), directory, target.leaf.c_str(), 0) != 0) return errno;
    ::unlinkat(directory, name.c_str(), 0);
    return 0;
}

int replace(const Target& target, int old_file, bool old_readable,
            std::span<const std::uint8_t> bytes, Existing existing,
            const std::function<int()>& before_replace) {
    const off_t old_size = target.exists ? target.info.st_size : 0;
    const bool tail =
        existing == Existing::keep_tail && old_size > static_cast<off_t>(bytes.size());
    if (tail && !old_readable) return only_in_place;

    // A new file is created as an ordinary open creates one (the umask and the directory's
    // default permissions apply); a replacement gets the old file's mode below.
    std::string name;
    Descriptor file = file_access::create_temporary(target.directory.get(), target.leaf,
                                                    target.exists ? 0600 : 0666, name);
    if (!file.valid()) return permission_error(errno) ? only_in_place : errno;

    int error = write_all_at(file.get(), bytes.data(), bytes.size(), 0);
    if (error == 0 && tail)
        error = copy_tail(old_file, file.get(), static_cast<off_t>(bytes.size()));
    if (error == 0 && target.exists) {
        // The owner can only be kept where permitted; the group alone may still be.
        const bool owned = ::fchown(file.get(), target.info.st_uid, target.info.st_gid) == 0 ||
                           ::fchown(file.get(), static_cast<uid_t>(-1), target.info.st_gid) == 0;
        (void)owned;
        if (::fchmod(file.get(), target.info.st_mode & 07777) != 0) error = errno;
    }
    if (error == 0 && ::fsync(file.get()) != 0) error = errno;
    if (const int closing = file.close(); error == 0) error = closing;
    if (error == 0 && before_replace) error = before_replace();
    if (error == 0 && (error = rename_into_place(target, name, existing)) != 0)
        error = permission_error(error) ? only_in_place : error;
    if (error != 0) {
        ::unlinkat(target.directory.get(), name.c_str(), 0);
        return error;
    }
    // The rename is done and cannot be taken back; a failed flush of the directory only means
    // it may not yet be on the disk.
    (void)::fsync(target.directory.get());
    return 0;
}

// A plain write over the file's start, for a file that may be written but not replaced.
// Growing the file comes first and is undone if it fails, so that a full disk leaves the old
// bytes as they were.
int write_in_place(const Target& target, Descriptor file, std::span<const std::uint8_t> bytes,
                   Existing existing) {
    const bool created = !target.exists;
    if (created) {
        file = Descriptor(::openat(target.directory.get(), target.leaf.c_str(),
                                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                                   0666));
        if (!file.valid()) return errno;
    }
    const std::size_t old_size = target.exists ? static_cast<std::size_t>(target.info.st_size) : 0;
    int error = 0;
    if (bytes.size() > old_size) {
        error = write_all_at(file.get(), bytes.data() + old_size, bytes.size() - old_size,
                             static_cast<off_t>(old_size));
        if (error != 0) {
            const bool restored = ::ftruncate(file.get(), static_cast<off_t>(old_size)) == 0;
            (void)restored;
            if (created) ::unlinkat(target.directory.get(), target.leaf.c_str(), 0);
            return error;
        }
    }
    error = write_all_at(file.get(), bytes.data(), std::min(bytes.size(), old_size), 0);
    if (error == 0 && existing == Existing::replace && old_size > bytes.size() &&
        ::ftruncate(file.get(), static_cast<off_t>(bytes.size())) != 0)
        error = errno;
    if (error == 0 && ::fsync(file.get()) != 0) error = errno;
    if (const int closing = file.close(); error == 0) error = closing;
    return error;
}

// write_file up to the renamed file, with the termination signals held; `target` is where it
// went.
FileOutcome write_with_signals_held(const FileRoot& root, const std::string& name,
                                    std::span<const std::uint8_t> bytes, Existing existing,
                                    Target& target) {
    FileOutcome outcome;
    const TerminationSignalsHeld held;
    const Base base(root, outcome.error);
    if (!outcome) return outcome;
    // A dangling link counts as there: following it would create a file somewhere else.
    if (existing == Existing::refuse && base.has_entry(name)) {
        outcome.error = EEXIST;
        return outcome;
    }
    if ((outcome.error = find_target(base, name, target)) != 0) return outcome;
    if (existing == Existing::refuse && target.exists) {
        outcome.error = EEXIST;
        return outcome;
    }
    if (target.exists && !S_ISREG(target.info.st_mode)) {
        outcome.error = S_ISDIR(target.info.st_mode) ? EISDIR : ENXIO;
        return outcome;
    }

    // An existing file is opened for writing first, so that it is refused exactly where an
    // ordinary open would refuse it; reading it too gives the tail to keep.
    Descriptor old;
    bool readable = true;
    if (target.exists) {
        constexpr int flags = O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
        old = Descriptor(::openat(target.directory.get(), target.leaf.c_str(), O_RDWR | flags));
        if (!old.valid() && (errno == EACCES || errno == EPERM)) {
            readable = false;
            old =
                Descriptor(::openat(target.directory.get(), target.leaf.c_str(), O_WRONLY | flags));
        }
        if (!old.valid() || ::fstat(old.get(), &target.info) != 0) {
            outcome.error = errno;
            return outcome;
        }
        if (!S_ISREG(target.info.st_mode)) {
            outcome.error = ENXIO;
            return outcome;
        }
        if (existing == Existing::keep_tail && target.info.st_size > largest_kept_tail_file)
            existing = Existing::replace;
    }
    outcome.error = replace(target, old.get(), readable, bytes, existing, root.before_replace());
    if (outcome.error == only_in_place)
        outcome.error = write_in_place(target, std::move(old), bytes, existing);
    return outcome;
}

} // namespace

FileOutcome write_file_start(const FileRoot& root, const std::string& name,
                             std::span<const std::uint8_t> bytes) {
    return write_file(root, name, bytes, Existing::keep_tail);
}

FileOutcome write_file(const FileRoot& root, const std::string& name,
                       std::span<const std::uint8_t> bytes, Existing existing) {
    if (unusable_name(name)) return FileOutcome{ENOENT};
    Target target;
    const FileOutcome outcome = write_with_signals_held(root, name, bytes, existing, target);
    // Once the signals are let through again: the leftovers of saves cut off earlier are no
    // part of this one.
    if (outcome) file_access::remove_stale_temporaries(target.directory.get(), target.leaf);
    return outcome;
}

} // namespace cellpaint
