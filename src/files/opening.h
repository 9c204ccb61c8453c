#pragma once

// Opening a picture or a palette file. The command is in place for the menu; reading files
// comes with the picture files.

namespace cellpaint {

class ProgramState;

void open_picture(ProgramState& state);

} // namespace cellpaint
