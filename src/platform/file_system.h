#pragma once

// Whole-file reading and writing for the picture files, every failure returned as a value.
// Names are resolved against a FileRoot: the working directory, or a directory that confines
// every name of a run (absolute ones and ".." included), so a test or fuzz run cannot reach a
// file outside it.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace cellpaint {

class FileRoot {
  public:
    static FileRoot working_directory() { return FileRoot(""); }
    static FileRoot confined_to(std::string directory) { return FileRoot(std::move(directory)); }

    bool confined() const { return !directory_.empty(); }
    const std::string& directory() const { return directory_; }

  private:
    explicit FileRoot(std::string directory) : directory_(std::move(directory)) {}
    std::string directory_;
};

// What a file operation met: 0 for success, else the system's error number.
struct FileOutcome {
    int error = 0;
    explicit operator bool() const { return error == 0; }
    // A short reason for the user, such as "permission denied" or "no space left".
    std::string reason() const;
};

struct FileStart {
    FileOutcome outcome;
    bool missing = false; // no file of that name: nothing was created
    std::vector<std::uint8_t> bytes;
};

// The first `limit` bytes of a file, or all of a shorter one. A missing file is reported as
// missing and never created; a directory or anything else unreadable is a failure.
FileStart read_file_start(const FileRoot& root, const std::string& name, std::size_t limit);

// Writes `bytes` over the start of the file, creating it if needed. Bytes of an existing file
// beyond the new ones stay, so the file never gets shorter. On failure the old file is as it
// was.
FileOutcome write_file_start(const FileRoot& root, const std::string& name,
                             std::span<const std::uint8_t> bytes);

} // namespace cellpaint
