// The temporary file a save writes beside its target before it replaces the target, and the
// removal of those that a killed save left behind.

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/random.h>
#include <sys/stat.h>

#include "platform/file_access.h"

namespace cellpaint::file_access {

namespace {

constexpr std::string_view letters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr std::size_t random_length = 6;
constexpr std::size_t longest_name = 255;

// What every temporary name for `leaf` starts with: a dot, the target's name (cut so that the
// whole name stays within the longest name) and a dot.
std::string temporary_prefix(const std::string& leaf) {
    std::string prefix(1, '.');
    prefix.append(leaf, 0, longest_name - random_length - 2).push_back('.');
    return prefix;
}

// The name of a temporary file beside `leaf`: hidden, tied to the target's name, and with a
// random part so that no two runs pick the same one.
std::string temporary_name(const std::string& leaf) {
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
    std::string name = temporary_prefix(leaf);
    for (const std::uint8_t byte : random)
        name += letters[byte % letters.size()];
    return name;
}

bool is_temporary_name(std::string_view name, const std::string& prefix) {
    return name.size() == prefix.size() + random_length && name.starts_with(prefix) &&
           std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                       [](char c) { return letters.find(c) != std::string_view::npos; });
}

} // namespace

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

void remove_stale_temporaries(int directory, const std::string& leaf) {
    // A save takes well under a second; a file untouched for this long was cut off.
    constexpr time_t stale_seconds = 10 * 60;
    // At most this many names are looked at (about 30 ms), so a huge directory cannot hold up
    // the save.
    constexpr int most_entries = 100'000;
    Descriptor listed(::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!listed.valid()) return;
    DIR* entries = ::fdopendir(listed.get());
    if (entries == nullptr) return;
    listed.release(); // the stream owns it now
    const std::string prefix = temporary_prefix(leaf);
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const uid_t user = ::geteuid();
    int looked_at = 0;
    for (const dirent* entry; looked_at < most_entries && (entry = ::readdir(entries));
         ++looked_at) {
        if (!is_temporary_name(entry->d_name, prefix)) continue;
        struct stat info {};
        if (::fstatat(::dirfd(entries), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode) || info.st_uid != user ||
            now.tv_sec - info.st_mtim.tv_sec <= stale_seconds)
            continue;
        ::unlinkat(::dirfd(entries), entry->d_name, 0);
    }
    ::closedir(entries);
}

} // namespace cellpaint::file_access
