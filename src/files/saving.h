#pragma once

// Saving the picture to its file. The commands are in place for the menu; writing the file
// comes with the picture files.

namespace cellpaint {

class ProgramState;

void save_file(ProgramState& state);
void save_file_as(ProgramState& state);

// The question before the picture is dropped (Exit, New, closing the window). True when the
// caller may go on; false when a save was wanted and did not succeed, so the picture must stay.
[[nodiscard]] bool save_changes_prompt(ProgramState& state);

} // namespace cellpaint
