#pragma once

namespace cellpaint {

class ProgramState;

// Prints, boxes and captures the 11 menu label images; leaves the last one on the screen.
void build_label_images(ProgramState& state);
void options_menu(ProgramState& state);

} // namespace cellpaint
