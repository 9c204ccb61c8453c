#pragma once

namespace cellpaint {

class ProgramState;

// Prints, boxes and captures the 11 menu label images; leaves the last one on the screen.
void build_label_images(ProgramState& state);

// The drop-down menu under the bar, open until its bar is clicked again or Esc is pressed.
// Returns at once after New, with `new_requested` set and the panel still drawn; does not
// return after Exit.
void options_menu(ProgramState& state);

// The library items are kept for their place in the menu; they do nothing.
void save_library(ProgramState& state);
void save_library_as(ProgramState& state);

// Acts on the user's request to close the window: the question Exit asks, then the end. When
// the picture has to stay (a save that failed) the program goes on and the request is dropped.
void close_program(ProgramState& state);

} // namespace cellpaint
