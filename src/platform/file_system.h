#pragma once

// Every file access of the program, each failure returned as a value. Names are resolved
// against a FileRoot: the working directory, or a directory that confines every name of a run
// (absolute ones, ".." and symbolic links included), so a test or fuzz run cannot reach a file
// outside it. Confinement needs Linux 5.6 or later; without it every operation of a confined
// root fails rather than reach outside.
//
// By job: the root and the reasons (file_root.cpp), reading (file_reading.cpp), safe
// replacement (file_replacement.cpp, with temporary_files.cpp), letter case (letter_case.cpp),
// files of new names (new_files.cpp), and the program's own folders and time stamps
// (directories.cpp).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace cellpaint {

class FileRoot {
  public:
    static FileRoot working_directory() { return FileRoot("", false); }
    // Every name resolves as if `directory` were "/".
    static FileRoot confined_to(std::string directory) {
        return FileRoot(std::move(directory), true);
    }

    // For tests of the failure paths: the same root, with `hook` run when a save's temporary
    // file is written and flushed, right before it replaces the target. A nonzero result fails
    // the save there with that error number.
    FileRoot with_before_replace(std::function<int()> hook) const {
        FileRoot root = *this;
        root.before_replace_ = std::move(hook);
        return root;
    }

    bool confined() const { return confined_; }
    const std::string& directory() const { return directory_; }
    const std::function<int()>& before_replace() const { return before_replace_; }

  private:
    FileRoot(std::string directory, bool confined)
        : directory_(std::move(directory)), confined_(confined) {}
    std::string directory_;
    bool confined_;
    std::function<int()> before_replace_;
};

// What a file operation met: 0 for success, else the system's error number.
struct FileOutcome {
    int error = 0;
    explicit operator bool() const { return error == 0; }
    // A short lower-case reason for the user, such as "permission denied" or "no space left";
    // always under 25 characters.
    std::string reason() const;
};

struct FileStart {
    FileOutcome outcome;
    bool missing = false; // no file of that name: nothing was created
    std::vector<std::uint8_t> bytes;
};

// The first `limit` bytes of a file, or all of a shorter one. A missing file is reported as
// missing and never created. Only regular files are read: a directory, a FIFO or a device is
// refused without being read or waited on.
FileStart read_file_start(const FileRoot& root, const std::string& name, std::size_t limit);

// Writes `bytes` over the start of the file, creating it if needed. Bytes of an existing file
// of at most 1 MiB beyond the new ones stay, so such a file never gets shorter; a larger file
// becomes the new bytes alone.
//
// The new content goes to a temporary file beside the target, is flushed and then renamed over
// it, so the old file stays whole until the new one is complete: on any failure the old file is
// as it was and no temporary file remains. The replacement keeps the old file's mode and, where
// permitted, its owner and group; a symbolic link is followed and stays, and a hard-linked
// target becomes a file of its own. A file that may not be written is refused as an ordinary
// open would refuse it. A file that may be written but not replaced (its directory may not be
// written) is written in place.
FileOutcome write_file_start(const FileRoot& root, const std::string& name,
                             std::span<const std::uint8_t> bytes);

// What a write does with a file that is already there.
enum class Existing {
    keep_tail, // the new bytes go over its start; its bytes beyond them stay (of a file of at
               // most 1 MiB, as write_file_start says)
    replace,   // it becomes exactly the new bytes
    refuse,    // it stays as it is and the write fails with EEXIST; so does a dangling link
};

// write_file_start with the choice of what happens to an existing file; the same safe
// replacement in every case. A refusal holds even against a file that appears meanwhile.
FileOutcome write_file(const FileRoot& root, const std::string& name,
                       std::span<const std::uint8_t> bytes, Existing existing);

// The name itself when it exists. Otherwise each path component that does not exist is matched
// to an entry of its directory that differs only in ASCII letter case (the first in byte order
// if several); from the first component without such an entry on, the rest is kept as given.
std::string resolve_letter_case(const FileRoot& root, const std::string& name);

// A file of a new name in `directory`: `stem` + `extension`, or `stem-2` + `extension`,
// `stem-3`... where the name is taken, so no existing file is ever replaced. The bytes are on
// the disk when it returns; on a failure no file of the new name stays.
struct NewFile {
    FileOutcome outcome;
    std::string path; // directory, "/" and the name taken
};
NewFile write_new_file(const std::string& directory, const std::string& stem,
                       const std::string& extension, std::span<const std::uint8_t> bytes,
                       unsigned mode = 0666);

// Creates the directory and every missing one above it, only the owner allowed in those it
// creates; one that exists is left as it is.
FileOutcome make_private_directories(const std::string& directory);

struct DirectoryEntry {
    std::string name;
    std::int64_t modified_ns = 0; // last change of the content, in ns since the epoch
};
// The regular files directly in `directory`, in no particular order; none where it cannot be
// read.
std::vector<DirectoryEntry> regular_files_in(const std::string& directory);

// A moment as local time, YYYYMMDD-HHMMSS: a file name that sorts by time within a day.
std::string local_timestamp(std::int64_t seconds_since_epoch);
std::int64_t seconds_now();

// Where the program keeps files of its own between runs: `state_home`/cellpaint when that is
// an absolute path, else `home`/.local/state/cellpaint; "" when neither is known. Either may
// be null.
std::string state_directory(const char* state_home, const char* home);

} // namespace cellpaint
