/*
 * Opens a folder, checks its owner and permissions on the open descriptor, and reads, lists and
 * writes files relative to that descriptor. `open` either keeps a descriptor with an empty refusal
 * or closes it and keeps the reason. The other methods test the descriptor first, so a refused
 * folder gives its reason, or an empty list. Files get the same owner and permission check as the
 * folder before they are read.
 */
#include "platform/private_files.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "platform/file_access.h"

namespace cellpaint {

namespace {

// Why a folder or file is not the user's alone; "" when it is. Root's count as the user's:
// no one but root could have made them, and root can change anything anyway.
std::string distrust(const struct stat& info) {
    // Only write permission matters: mode 0755 passes, 0775 is refused.
    if (info.st_uid != ::geteuid() && info.st_uid != 0) return "another user owns it";
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) return "group or others may write it";
    return "";
}

std::string reason_of(int error) {
    if (error == ELOOP) return "is a symbolic link"; // what O_NOFOLLOW refuses
    FileOutcome outcome;
    outcome.error = error;
    return outcome.reason();
}

// The reason for a failure on `path`, naming the part of it that is not a folder where that
// is the cause.
std::string path_reason(int error, const std::string& path) {
    // ENOTDIR does not say which part is at fault, so ever longer parts are tried: for "/a/b/c"
    // these are "/a", "/a/b" and the whole path. The search starts at 1 to pass over a leading
    // slash.
    if (error == ENOTDIR)
        for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
            const std::string part = path.substr(0, end);
            struct stat info {};
            if (::stat(part.c_str(), &info) == 0 && !S_ISDIR(info.st_mode))
                return part + " is not a directory";
            if (end == std::string::npos) break;
        }
    return reason_of(error);
}

} // namespace

PrivateFolder PrivateFolder::open(const std::string& path, bool make) {
    PrivateFolder folder;
    // An empty path counts as a missing folder and is never made.
    int error = path.empty() ? ENOENT : 0;
    if (error == 0 && make) error = make_private_directories(path).error;
    if (error == 0) {
        // Without read permission it can still take new files, though not be listed.
        folder.fd_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        // An O_PATH descriptor needs no read permission and still serves as the base for `openat`
        // and for `fstat`. Listing through it fails, and `files` then returns nothing.
        if (folder.fd_ < 0 && errno == EACCES)
            folder.fd_ = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (folder.fd_ < 0) error = errno;
    }
    struct stat info {};
    if (error == 0 && ::fstat(folder.fd_, &info) != 0) error = errno;
    if (error != 0) {
        folder.missing_ = error == ENOENT;
        folder.refusal_ = path_reason(error, path);
    } else {
        folder.refusal_ = distrust(info);
    }
    // A folder that opened but was refused is closed here, so the other methods need to look at
    // the descriptor alone.
    if (!folder.refusal_.empty() && folder.fd_ >= 0) ::close(std::exchange(folder.fd_, -1));
    return folder;
}

// The source is left with -1, so its destructor does not close the descriptor that moved here.
PrivateFolder::PrivateFolder(PrivateFolder&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), missing_(other.missing_),
      refusal_(std::move(other.refusal_)) {}

PrivateFolder& PrivateFolder::operator=(PrivateFolder&& other) noexcept {
    // Without this test, assigning a folder to itself would close the descriptor it is about to
    // keep.
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
        missing_ = other.missing_;
        refusal_ = std::move(other.refusal_);
    }
    return *this;
}

PrivateFolder::~PrivateFolder() {
    if (fd_ >= 0) ::close(fd_);
}

PrivateFolder::Written PrivateFolder::write_new_file(const std::string& stem,
                                                     const std::string& extension,
                                                     std::span<const std::uint8_t> bytes) const {
    Written result;
    if (fd_ < 0) {
        result.refusal = refusal_;
        return result;
    }
    if (const int error =
            file_access::write_new_file_at(fd_, stem, extension, bytes, 0600, result.name)) {
        // The name tried last may belong to a file that was there before, so it is not handed
        // back.
        result.name.clear();
        result.refusal = reason_of(error);
    }
    return result;
}

std::vector<PrivateFolder::Entry> PrivateFolder::files() const {
    std::vector<Entry> files;
    if (fd_ < 0) return files;
    // A description of its own for the listing, of this very folder.
    const int listing = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return files;
    // On success the stream owns `listing` and `closedir` closes it; on failure it must be closed
    // by hand. `fd_` itself stays open for later calls.
    DIR* entries = ::fdopendir(listing);
    if (entries == nullptr) {
        ::close(listing);
        return files;
    }
    while (const dirent* entry = ::readdir(entries)) {
        struct stat info {};
        // An entry that vanished since it was read from the folder is skipped, as are links,
        // folders and devices.
        if (::fstatat(fd_, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode))
            continue;
        const std::int64_t modified_ns =
            static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
        // A file that fails the check is listed all the same, with its reason, so the caller can
        // tell the user about it.
        files.push_back({{entry->d_name, modified_ns}, distrust(info)});
    }
    ::closedir(entries);
    return files;
}

PrivateFolder::Read PrivateFolder::read_file(const std::string& name, std::size_t limit) const {
    Read result;
    if (fd_ < 0) {
        result.refusal = refusal_;
        return result;
    }
    // O_NONBLOCK keeps the open from waiting for a writer when the name is a named pipe; the type
    // is tested afterwards, on the open descriptor.
    const file_access::Descriptor file(
        ::openat(fd_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    struct stat info {};
    if (!file.valid() || ::fstat(file.get(), &info) != 0) {
        result.refusal = reason_of(errno);
        return result;
    }
    result.refusal = S_ISREG(info.st_mode) ? distrust(info) : reason_of(ENXIO);
    if (!result.refusal.empty()) return result;
    if (const int error = file_access::read_to_end(
            file.get(), static_cast<std::size_t>(info.st_size), limit, result.bytes))
        result.refusal = reason_of(error);
    return result;
}

} // namespace cellpaint
