#pragma once

namespace cellpaint {

struct ProgramState;

// Returns only when New was chosen in the Options menu.
void editing_loop(ProgramState& state);

} // namespace cellpaint
