#pragma once

namespace cellpaint {

struct ProgramState;

void circle_tool(ProgramState& state);

} // namespace cellpaint
