#pragma once

// Nothing lost on an abrupt end: a picture with unsaved changes is kept as a picture file in
// the recovery directory when the program ends without the user agreeing to drop it, and a
// later start can take the newest such file back as its picture.

#include <optional>
#include <string>

namespace cellpaint {

class ProgramState;

// Names are "recovered-YYYYMMDD-HHMMSS.qpx" in local time, with "-2", "-3"... behind the
// time where one of that second exists.
constexpr const char* recovery_prefix = "recovered-";

// Writes the picture to a new recovery file when it has unsaved changes, the loss was not
// agreed to and it was not kept already; says on stderr where it went, or why it could not
// be kept. Never throws: it runs while the program is ending.
void keep_unsaved_picture(ProgramState& state) noexcept;

// Keeps the picture as it is now while the program goes on (a page being hidden), in place of
// the file this start kept so before, which is removed; once the picture has no unsaved
// changes, nothing is kept. Never throws.
void keep_picture_for_now(ProgramState& state) noexcept;

// The recovery file written last in `directory`, by its time of writing, then by its name.
std::optional<std::string> newest_recovery_file(const std::string& directory);

// Takes the newest recovery file as the picture, without a name, so a save asks for one; it
// counts as unsaved until it is saved. Without one, or where it cannot be read, the question
// row says so and the picture stays empty.
void load_recovered_picture(ProgramState& state);

} // namespace cellpaint
