#include "platform/file_system.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <pthread.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>

namespace cellpaint {

namespace {

std::function<int()>& before_replace_hook() {
    static std::function<int()> hook;
    return hook;
}

// Closes the descriptor on every path.
class Descriptor {
  public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    ~Descriptor() { reset(); }

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release() { return std::exchange(fd_, -1); }
    void reset() {
        if (fd_ >= 0) ::close(std::exchange(fd_, -1));
    }
    // Closes now, so that a failure the file system reports only at close is not lost.
    int close() {
        const int result = ::close(std::exchange(fd_, -1));
        return result != 0 && errno != EINTR ? errno : 0;
    }

  private:
    int fd_ = -1;
};

// A save is short; a termination signal arriving inside it waits until the target is either
// replaced or untouched and the temporary file gone.
class TerminationSignalsHeld {
  public:
    TerminationSignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        sigaddset(&held, SIGTERM);
        sigaddset(&held, SIGHUP);
        sigaddset(&held, SIGINT);
        ::pthread_sigmask(SIG_BLOCK, &held, &previous_);
    }
    ~TerminationSignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
    TerminationSignalsHeld(const TerminationSignalsHeld&) = delete;
    TerminationSignalsHeld& operator=(const TerminationSignalsHeld&) = delete;

  private:
    sigset_t previous_;
};

// Where names start. Inside a confining root the kernel resolves every name, its symbolic
// links included, with the root's directory as "/".
class Base {
  public:
    // Sets `error` when a confining root cannot be opened.
    explicit Base(const FileRoot& root, int& error) : confined_(root.confined()) {
        if (!confined_) return;
        root_ = Descriptor(::open(root.directory().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!root_.valid()) error = errno;
    }

    // The descriptor, or an invalid one with errno set.
    Descriptor open(const std::string& name, int flags, mode_t mode = 0) const {
        if (!confined_) return Descriptor(::openat(AT_FDCWD, name.c_str(), flags, mode));
        open_how how{};
        how.flags = static_cast<std::uint64_t>(flags);
        how.mode = (flags & O_CREAT) != 0 ? mode : 0;
        how.resolve = RESOLVE_IN_ROOT | RESOLVE_NO_MAGICLINKS;
        // In-root resolution is refused with EAGAIN when a rename elsewhere races it.
        long fd = -1;
        for (int attempt = 0; attempt < 100; ++attempt) {
            fd = ::syscall(SYS_openat2, root_.get(), name.c_str(), &how, sizeof how);
            if (fd >= 0 || errno != EAGAIN) break;
        }
        return Descriptor(static_cast<int>(fd));
    }

    // A directory that *at calls and fsync can use; without read permission it can still
    // serve the *at calls.
    Descriptor open_directory(const std::string& name) const {
        Descriptor directory = open(name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (!directory.valid() && errno == EACCES)
            directory = open(name, O_PATH | O_DIRECTORY | O_CLOEXEC);
        return directory;
    }

    // Whether an entry of that name exists, a dangling symbolic link included.
    bool has_entry(const std::string& name) const {
        return open(name, O_PATH | O_NOFOLLOW | O_CLOEXEC).valid();
    }

  private:
    bool confined_;
    Descriptor root_;
};

bool unusable_name(const std::string& name) {
    return name.empty() || name.find('\0') != std::string::npos;
}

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

int write_all_at(int fd, const std::uint8_t* data, std::size_t size, off_t offset) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(fd, data + done, size - done, offset + static_cast<off_t>(done));
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n == 0) {
            return ENOSPC;
        } else if (errno != EINTR) {
            return errno;
        }
    }
    return 0;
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

// The name of a temporary file beside `leaf`: hidden, tied to the target's name, and with a
// random part so that no two runs pick the same one.
std::string temporary_name(const std::string& leaf) {
    static constexpr char letters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    constexpr std::size_t random_length = 6;
    constexpr std::size_t longest_name = 255;
    std::uint8_t random[random_length];
    if (::getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
        // Only before the kernel has gathered entropy; O_EXCL still settles any collision.
        static std::uint64_t counter = 0;
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        std::uint64_t mix = static_cast<std::uint64_t>(now.tv_nsec) ^
                            (static_cast<std::uint64_t>(::getpid()) << 32) ^ (++counter << 48);
        for (auto& byte : random) {
            mix = mix * 6364136223846793005u + 1442695040888963407u;
            byte = static_cast<std::uint8_t>(mix >> 56);
        }
    }
    std::string name(1, '.');
    name.append(leaf, 0, longest_name - random_length - 2).push_back('.');
    for (const std::uint8_t byte : random)
        name += letters[byte % (sizeof letters - 1)];
    return name;
}

// Creates a fresh temporary file in the directory; `name` receives its name.
Descriptor create_temporary(int directory, const std::string& leaf, mode_t mode,
                            std::string& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = temporary_name(leaf);
        Descriptor file(::openat(directory, name.c_str(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                                 mode));
        if (file.valid() || errno != EEXIST) return file;
    }
    errno = EEXIST;
    return Descriptor();
}

bool permission_error(int error) {
    return error == EACCES || error == EPERM || error == EROFS;
}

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
            std::span<const std::uint8_t> bytes, Existing existing) {
    const off_t old_size = target.exists ? target.info.st_size : 0;
    const bool tail =
        existing == Existing::keep_tail && old_size > static_cast<off_t>(bytes.size());
    if (tail && !old_readable) return only_in_place;

    // A new file is created as an ordinary open creates one (the umask and the directory's
    // default permissions apply); a replacement gets the old file's mode below.
    std::string name;
    Descriptor file =
        create_temporary(target.directory.get(), target.leaf, target.exists ? 0600 : 0666, name);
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
    if (error == 0 && before_replace_hook()) error = before_replace_hook()();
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

// ASCII letters only: other bytes may be parts of longer characters.
char folded(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_letters(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return folded(x) == folded(y);
           });
}

// The first entry of the directory, in byte order, that differs from `component` only in
// letter case; "" if none.
std::string letter_case_match(const Base& base, const std::string& directory,
                              const std::string& component) {
    Descriptor listed = base.open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (!listed.valid()) return "";
    DIR* entries = ::fdopendir(listed.get());
    if (entries == nullptr) return "";
    listed.release(); // the stream owns it now
    std::string best;
    while (const dirent* entry = ::readdir(entries)) {
        const std::string candidate = entry->d_name;
        if (candidate == "." || candidate == "..") continue;
        if (same_letters(candidate, component) && (best.empty() || candidate < best))
            best = candidate;
    }
    ::closedir(entries);
    return best;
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
        if (text.size() >= 25) return "system error " + std::to_string(error);
        if (text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
        return text;
    }
    }
}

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
    // Sized by the file rather than the limit, so a generous limit costs nothing; a file that
    // grows meanwhile is still read up to the limit.
    result.bytes.resize(std::min(limit, size));
    std::size_t done = 0;
    while (done < limit) {
        if (done == result.bytes.size()) result.bytes.resize(std::min(limit, done + 65536));
        const ssize_t n =
            ::read(file.get(), result.bytes.data() + done, result.bytes.size() - done);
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
    return write_file(root, name, bytes, Existing::keep_tail);
}

FileOutcome write_file(const FileRoot& root, const std::string& name,
                       std::span<const std::uint8_t> bytes, Existing existing) {
    FileOutcome outcome;
    if (unusable_name(name)) {
        outcome.error = ENOENT;
        return outcome;
    }
    const TerminationSignalsHeld held;
    const Base base(root, outcome.error);
    if (!outcome) return outcome;
    // A dangling link counts as there: following it would create a file somewhere else.
    if (existing == Existing::refuse && base.has_entry(name)) {
        outcome.error = EEXIST;
        return outcome;
    }
    Target target;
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
    }
    outcome.error = replace(target, old.get(), readable, bytes, existing);
    if (outcome.error == only_in_place)
        outcome.error = write_in_place(target, std::move(old), bytes, existing);
    return outcome;
}

std::string resolve_letter_case(const FileRoot& root, const std::string& name) {
    if (unusable_name(name)) return name;
    int error = 0;
    const Base base(root, error);
    if (error != 0 || base.has_entry(name)) return name;

    std::vector<std::string> given;
    for (std::size_t start = 0;;) {
        const std::size_t slash = name.find('/', start);
        given.push_back(name.substr(start, slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    std::string resolved;
    for (std::size_t i = 0; i < given.size(); ++i) {
        const std::string& component = given[i];
        const std::string directory = i == 0 ? "." : resolved.empty() ? "/" : resolved;
        const std::string exact = i == 0 ? component : resolved + "/" + component;
        std::string found = component;
        if (!component.empty() && component != "." && component != ".." && !base.has_entry(exact)) {
            found = letter_case_match(base, directory, component);
            if (found.empty()) {
                for (std::size_t rest = i; rest < given.size(); ++rest)
                    resolved += (rest == 0 ? "" : "/") + given[rest];
                return resolved;
            }
        }
        resolved = i == 0 ? found : resolved + "/" + found;
    }
    return resolved;
}

NewFile write_new_file(const std::string& directory, const std::string& stem,
                       const std::string& extension, std::span<const std::uint8_t> bytes,
                       unsigned mode) {
    NewFile result;
    const std::string folder = directory.empty() ? "." : directory;
    const TerminationSignalsHeld held;
    const Descriptor base(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!base.valid()) {
        result.outcome.error = errno;
        return result;
    }
    constexpr int most_tries = 10000;
    for (int n = 1; n <= most_tries; ++n) {
        std::string name = stem;
        if (n > 1) name.append(1, '-').append(std::to_string(n));
        name.append(extension);
        Descriptor file(::openat(base.get(), name.c_str(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                                 static_cast<mode_t>(mode)));
        if (!file.valid()) {
            if (errno == EEXIST) continue;
            result.outcome.error = errno;
            return result;
        }
        int error = write_all_at(file.get(), bytes.data(), bytes.size(), 0);
        if (error == 0 && ::fsync(file.get()) != 0) error = errno;
        if (const int closing = file.close(); error == 0) error = closing;
        if (error != 0) {
            ::unlinkat(base.get(), name.c_str(), 0);
            result.outcome.error = error;
            return result;
        }
        (void)::fsync(base.get());
        result.path = directory.empty() ? name : directory + "/" + name;
        return result;
    }
    result.outcome.error = EEXIST;
    return result;
}

FileOutcome make_private_directories(const std::string& directory) {
    FileOutcome outcome;
    if (unusable_name(directory)) {
        outcome.error = ENOENT;
        return outcome;
    }
    for (std::size_t end = directory.find('/', 1);; end = directory.find('/', end + 1)) {
        const std::string part = directory.substr(0, end);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            outcome.error = errno;
            return outcome;
        }
        if (end == std::string::npos) break;
    }
    struct stat info {};
    if (::stat(directory.c_str(), &info) != 0)
        outcome.error = errno;
    else if (!S_ISDIR(info.st_mode))
        outcome.error = ENOTDIR;
    return outcome;
}

std::vector<DirectoryEntry> regular_files_in(const std::string& directory) {
    std::vector<DirectoryEntry> files;
    DIR* entries = ::opendir(directory.c_str());
    if (entries == nullptr) return files;
    while (const dirent* entry = ::readdir(entries)) {
        struct stat info {};
        if (::fstatat(::dirfd(entries), entry->d_name, &info, 0) != 0 || !S_ISREG(info.st_mode))
            continue;
        files.push_back(
            {entry->d_name, static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 +
                                info.st_mtim.tv_nsec});
    }
    ::closedir(entries);
    return files;
}

std::string local_timestamp(std::int64_t seconds_since_epoch) {
    const auto moment = static_cast<std::time_t>(seconds_since_epoch);
    std::tm local{};
    char text[32] = "";
    if (::localtime_r(&moment, &local) == nullptr ||
        std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local) == 0)
        return "00000000-000000";
    return text;
}

std::int64_t seconds_now() {
    return static_cast<std::int64_t>(std::time(nullptr));
}

std::string state_directory(const char* state_home, const char* home) {
    // A relative setting is meaningless to every program that reads it, so it is passed over.
    if (state_home && state_home[0] == '/') return std::string(state_home) + "/cellpaint";
    if (home && home[0] == '/') return std::string(home) + "/.local/state/cellpaint";
    return "";
}

void set_before_replace_hook(std::function<int()> hook) {
    before_replace_hook() = std::move(hook);
}

} // namespace cellpaint
