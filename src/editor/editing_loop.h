#pragma once

namespace cellpaint {

class ProgramState;

// Returns only when New was chosen in the Options menu.
void editing_loop(ProgramState& state);

} // namespace cellpaint
