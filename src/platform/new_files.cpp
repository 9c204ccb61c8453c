// Files of new names that never replace a file: the screenshots and the kept pictures.

#include <cerrno>
#include <fcntl.h>

#include "platform/file_access.h"
#include "platform/file_system.h"

namespace cellpaint {

using file_access::Descriptor;
using file_access::TerminationSignalsHeld;
using file_access::write_all_at;

// Returns 0 or an errno value. `name` holds the last name tried even on failure, so callers must
// not take it as a file that exists.
int file_access::write_new_file_at(int directory, const std::string& stem,
                                   const std::string& extension,
                                   std::span<const std::uint8_t> bytes, mode_t mode,
                                   std::string& name) {
    const TerminationSignalsHeld held;
    constexpr int most_tries = 10000;
    for (int n = 1; n <= most_tries; ++n) {
        name = stem;
        // The first try has no number: "shot.png", then "shot-2.png", "shot-3.png" and so on.
        if (n > 1) name.append(1, '-').append(std::to_string(n));
        name.append(extension);
        // O_EXCL makes the test for a free name and the creation one step, so two programs cannot
        // take the same name. A symbolic link of that name counts as taken too.
        Descriptor file(::openat(directory, name.c_str(),
                                 O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY,
                                 mode));
        if (!file.valid()) {
            if (errno == EEXIST) continue;
            return errno;
        }
        // The first error is the one reported; the file is closed in either case, and a failing
        // close counts as a failed write.
        int error = write_all_at(file.get(), bytes.data(), bytes.size(), 0);
        if (error == 0 && ::fsync(file.get()) != 0) error = errno;
        if (const int closing = file.close(); error == 0) error = closing;
        if (error != 0) {
            ::unlinkat(directory, name.c_str(), 0);
            return error;
        }
        // The file is whole; a failed flush of the directory only means its name may not be
        // on the disk yet.
        (void)::fsync(directory);
        return 0;
    }
    return EEXIST;
}

NewFile write_new_file(const std::string& directory, const std::string& stem,
                       const std::string& extension, std::span<const std::uint8_t> bytes,
                       unsigned mode) {
    NewFile result;
    const std::string folder = directory.empty() ? "." : directory;
    // The tries all go through this one descriptor, so they stay in the same folder even if its
    // path is renamed meanwhile.
    const Descriptor base(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!base.valid()) {
        result.outcome.error = errno;
        return result;
    }
    std::string name;
    result.outcome.error = file_access::write_new_file_at(base.get(), stem, extension, bytes,
                                                          static_cast<mode_t>(mode), name);
    // An empty directory means the working directory, and the path is then the bare name without
    // "./".
    if (result.outcome) result.path = directory.empty() ? name : directory + "/" + name;
    return result;
}

} // namespace cellpaint
