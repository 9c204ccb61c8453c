// Files of new names that never replace a file: the screenshots and the kept pictures.

#include <cerrno>
#include <fcntl.h>

#include "platform/file_access.h"
#include "platform/file_system.h"

namespace cellpaint {

using file_access::Descriptor;
using file_access::TerminationSignalsHeld;
using file_access::write_all_at;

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

} // namespace cellpaint
