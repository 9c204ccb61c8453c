// The temporary file a save writes beside its target before it replaces the target.

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/random.h>

#include "platform/file_access.h"

namespace cellpaint::file_access {

namespace {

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

} // namespace cellpaint::file_access
