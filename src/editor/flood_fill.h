#pragma once

namespace cellpaint {

struct ProgramState;

void flood_fill(ProgramState& state, int pointer_x, int pointer_y);

} // namespace cellpaint
