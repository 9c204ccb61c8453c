#pragma once

// What the platform's file-system files share: a descriptor that closes itself, the names
// under a FileRoot, whole reads and writes, the termination signals held over a save, files of
// new names and the temporary files beside a target. Only the file-system files of platform/
// include it.

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <pthread.h>
#include <span>
#include <string>
#include <sys/types.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/file_system.h"

namespace cellpaint::file_access {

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
    Base(const FileRoot& root, int& error);

    // The descriptor, or an invalid one with errno set.
    Descriptor open(const std::string& name, int flags, mode_t mode = 0) const;

    // A directory that *at calls and fsync can use; without read permission it can still
    // serve the *at calls.
    Descriptor open_directory(const std::string& name) const;

    // Whether an entry of that name exists, a dangling symbolic link included.
    bool has_entry(const std::string& name) const;

  private:
    bool confined_;
    Descriptor root_;
};

// Empty, or with a zero byte: no file has such a name.
inline bool unusable_name(const std::string& name) {
    return name.empty() || name.find('\0') != std::string::npos;
}

// Writes all of `data` at `offset`; 0 or the error.
inline int write_all_at(int fd, const std::uint8_t* data, std::size_t size, off_t offset) {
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

// Reads the file from its position to its end, or up to `limit` bytes, into `bytes`; `size` is
// what the file's status gives. 0, or the error with `bytes` empty.
int read_to_end(int fd, std::size_t size, std::size_t limit, std::vector<std::uint8_t>& bytes);

// Writes a new file `stem` + `extension` into the directory, or `stem-2` + `extension`,
// `stem-3`... where the name is taken, so no file is ever replaced; `name` receives the name
// taken. The bytes are on the disk when it returns 0; on an error no file of the new name
// stays.
int write_new_file_at(int directory, const std::string& stem, const std::string& extension,
                      std::span<const std::uint8_t> bytes, mode_t mode, std::string& name);

// Creates a fresh temporary file for `leaf` in the directory; `name` receives its name. An
// invalid descriptor with errno set where none can be made.
Descriptor create_temporary(int directory, const std::string& leaf, mode_t mode, std::string& name);

// Removes the temporary files for `leaf` in the directory that a save cut off (a kill) left
// behind: regular files of this user with exactly the names create_temporary gives, untouched
// for over ten minutes, so that no save still writing loses its file.
void remove_stale_temporaries(int directory, const std::string& leaf);

} // namespace cellpaint::file_access
