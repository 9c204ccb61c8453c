#pragma once

#include "picture/program_state.h"

namespace cellpaint {

// Returns only when the program is to start again (New) or end (Ctrl+End, Exit, a window
// closed).
Outcome editing_loop(ProgramState& state);

} // namespace cellpaint
