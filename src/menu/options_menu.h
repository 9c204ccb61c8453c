#pragma once

#include <cstddef>

#include "picture/program_state.h"

namespace cellpaint {

// Prints, boxes and captures the 11 menu label images; leaves the last one on the screen.
void build_label_images(ProgramState& state);

// The drop-down menu under the bar, open until its bar is clicked again or Esc is pressed
// (go on). New and Exit leave it at once, the panel still drawn, with what they ask for.
Outcome options_menu(ProgramState& state);

// The command of item `item` (0 for the top one), as a click on it runs it: one step of the
// history, its questions left with Esc on an empty answer.
Outcome run_menu_command(ProgramState& state, std::size_t item);

// The library items are kept for their place in the menu; they do nothing.
void save_library(ProgramState& state);
void save_library_as(ProgramState& state);

// Acts on the user's request to close the window: the question Exit asks, then the end. When
// the picture has to stay (a save that failed) the program goes on and the request is dropped.
Outcome close_program(ProgramState& state);

} // namespace cellpaint
