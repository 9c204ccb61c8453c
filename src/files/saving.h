#pragma once

// Saving the picture to its file: Save File, Save File As and the question before the picture
// is dropped.

#include <string_view>

namespace cellpaint {

class ProgramState;

void save_file(ProgramState& state);
void save_file_as(ProgramState& state);

// The question before the picture is dropped (Exit, New, closing the window). True when the
// caller may go on; false when a wanted save failed and the user then gave no name, so the
// picture must stay.
[[nodiscard]] bool save_changes_prompt(ProgramState& state);

// 1 to 8 characters, none of them a ".".
bool valid_file_name(std::string_view name);

// Asks for `file_name` on the question row until it is a valid file name: at least once with
// `force`, else only while it is not one.
void ask_file_name(ProgramState& state, std::string_view prompt, bool force);

// Writes the picture to `file_name` + ".qpx". A failure leaves the old file as it was, shows
// why on the question row and returns false.
[[nodiscard]] bool write_picture_file(ProgramState& state);

} // namespace cellpaint
