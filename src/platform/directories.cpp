// The program's own folders and the time stamps of its file names: private directories, the
// regular files in one, the state directory, and local time.

#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <sys/stat.h>

#include "platform/file_access.h"
#include "platform/file_system.h"

namespace cellpaint {

using file_access::unusable_name;

// Creates each missing level in turn, for /a/b first /a and then /a/b, open to the owner alone;
// levels that exist keep their mode. The search starts at index 1 so that a leading slash does not
// produce an empty first part.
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
    // mkdir reports EEXIST for a plain file as well, so only this check proves that the path ends
    // in a directory; stat follows a symbolic link to one.
    struct stat info {};
    if (::stat(directory.c_str(), &info) != 0)
        outcome.error = errno;
    else if (!S_ISDIR(info.st_mode))
        outcome.error = ENOTDIR;
    return outcome;
}

// A directory that cannot be opened gives the same empty list as one without files. The entries
// come in readdir's order, unsorted.
std::vector<DirectoryEntry> regular_files_in(const std::string& directory) {
    std::vector<DirectoryEntry> files;
    DIR* entries = ::opendir(directory.c_str());
    if (entries == nullptr) return files;
    while (const dirent* entry = ::readdir(entries)) {
        struct stat info {};
        // Flag 0 follows symbolic links, so a link to a regular file counts. An entry that
        // vanished since readdir is skipped.
        if (::fstatat(::dirfd(entries), entry->d_name, &info, 0) != 0 || !S_ISREG(info.st_mode))
            continue;
        files.push_back(
            {entry->d_name, static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 +
                                info.st_mtim.tv_nsec});
    }
    ::closedir(entries);
    return files;
}

// The fallback has the same 15-character shape as a real stamp, so file names keep their form.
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
    // Also reached when `state_home` is null.
    if (home && home[0] == '/') return std::string(home) + "/.local/state/cellpaint";
    return "";
}

} // namespace cellpaint
