#pragma once

// Folders and files that the user alone may change, for what the program keeps of its own
// between runs. As with keys of a secure shell, a folder or file that another user owns, or
// that group or others may write, is refused: someone else could have put it there or changed
// it. Each check is made on the open descriptor that is then used, so a folder or file swapped
// in after the check is never taken.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace cellpaint {

class PrivateFolder {
  public:
    // Opens the folder at `path`; with `make`, makes it first where it is missing, with every
    // missing folder above it, only the owner allowed in those it makes.
    static PrivateFolder open(const std::string& path, bool make);

    PrivateFolder(PrivateFolder&& other) noexcept;
    PrivateFolder& operator=(PrivateFolder&& other) noexcept;
    ~PrivateFolder();

    // Empty when the folder may be used, else why not: "another user owns it", "group or
    // others may write it", "PATH is not a directory" or another short reason.
    const std::string& refusal() const { return refusal_; }
    // Whether it was refused only for not being there.
    bool missing() const { return missing_; }

    // Writes a new file `stem` + `extension`, or `stem-2` + `extension`, `stem-3`... where the
    // name is taken, that only the user may read or write; the bytes are on the disk when it
    // returns. On a failure no file of the new name stays.
    struct Written {
        std::string name; // the name taken
        std::string refusal;
    };
    Written write_new_file(const std::string& stem, const std::string& extension,
                           std::span<const std::uint8_t> bytes) const;

    struct Entry {
        DirectoryEntry file;
        std::string refusal; // empty when the file may be read
    };
    // The regular files directly in the folder, in no particular order; none where it cannot
    // be read. Symbolic links are not followed.
    std::vector<Entry> files() const;

    // The first `limit` bytes of the file `name` of the folder, or all of a shorter one; a
    // file that `files` would refuse, or one that cannot be read, is refused.
    struct Read {
        std::vector<std::uint8_t> bytes;
        std::string refusal;
    };
    Read read_file(const std::string& name, std::size_t limit) const;

  private:
    PrivateFolder() = default;
    int fd_ = -1;
    bool missing_ = false;
    std::string refusal_;
};

} // namespace cellpaint
