#pragma once

// Saving the picture to its file: Save File, Save File As and the question before the picture
// is dropped.

#include <string_view>

namespace cellpaint {

class ProgramState;

void save_file(ProgramState& state);
void save_file_as(ProgramState& state);

// What became of the picture at the question before it is dropped.
enum class SaveChoice {
    dropped, // the user said no, or nothing was unsaved and nothing asked: it may go
    saved,   // it is in its file now, and may go
    kept,    // a wanted save failed and the user then gave no name: it must stay
};

// The question before the picture is dropped (Exit, New, Open, closing the window), asked
// only while it has unsaved changes. An answer beginning with y or Y saves, with n or N does
// not; any other is asked again.
[[nodiscard]] SaveChoice save_changes_prompt(ProgramState& state);

// 1 to 8 characters, none of them a ".".
bool valid_file_name(std::string_view name);

// Asks for `file_name` on the question row until it is a valid file name: at least once with
// `force`, else only while it is not one.
void ask_file_name(ProgramState& state, std::string_view prompt, bool force);

// Writes the picture to `file_name` + ".qpx". A failure leaves the old file as it was, shows
// why on the question row and returns false.
[[nodiscard]] bool write_picture_file(ProgramState& state);

} // namespace cellpaint
