#pragma once

#include "picture/program_state.h"

namespace cellpaint {

// Waits for a press on the centre, asks for the radius and draws the circle into the picture.
// The wait answers a window close and Ctrl+End as the editing loop does: with what they ask.
Outcome circle_tool(ProgramState& state);

} // namespace cellpaint
