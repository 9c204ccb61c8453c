#pragma once

namespace cellpaint {

class ProgramState;

void circle_tool(ProgramState& state);

} // namespace cellpaint
