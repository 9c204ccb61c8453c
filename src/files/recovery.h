#pragma once

// Nothing lost on an abrupt end: a picture with unsaved changes is kept as a picture file in
// the recovery directory when the program ends without the user agreeing to drop it, and a
// later start can take the newest such file back as its picture.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace cellpaint {

class ProgramState;

// Names are "recovered-YYYYMMDD-HHMMSS.qpx" in local time, with "-2", "-3"... behind the
// time where one of that second exists.
constexpr const char* recovery_prefix = "recovered-";

// Where recovery files go, in order: `state`, the state directory ("" where none is known),
// then a folder of the user's own in `temporary_directory` (or /tmp where that is not an
// absolute path), then `working`, the working folder.
std::vector<std::string> recovery_places(const std::string& state, const char* temporary_directory,
                                         unsigned user, const std::string& working);

// A recovery file written into the first of `places` that takes it: made where missing and
// used only if the user alone may change it. `said` has a line for each place that did not
// take it and why, then one that says where it went, or that the picture is lost.
struct KeptPicture {
    std::string path; // "" where it is lost
    std::string said;
};
KeptPicture keep_recovery_file(const std::vector<std::string>& places,
                               std::span<const std::uint8_t> picture_file,
                               const std::string& timestamp);

// The recovery file written last in any of `places`, by its time of writing, then by its
// name, with its first `limit` bytes. Folders and files that someone else may have changed
// are passed over, each with a line in `said`.
struct RecoveredFile {
    std::string path; // "" where there is none
    std::vector<std::uint8_t> bytes;
    std::string refusal; // why it cannot be read, where it cannot
    std::string said;
};
RecoveredFile newest_recovery_file(const std::vector<std::string>& places, std::size_t limit);

// Writes the picture to a new recovery file when it has unsaved changes, the loss was not
// agreed to and it was not kept already; says on stderr where it went, or why it could not
// be kept. Never throws: it runs while the program is ending.
void keep_unsaved_picture(ProgramState& state) noexcept;

// Takes the newest recovery file as the picture, without a name, so a save asks for one; it
// counts as unsaved until it is saved. Without one, or where it cannot be read, the question
// row says so and the picture stays empty.
void load_recovered_picture(ProgramState& state);

} // namespace cellpaint
