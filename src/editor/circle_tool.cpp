#include "editor/circle_tool.h"

#include "editor/picture.h"

namespace cellpaint {

void circle_tool(ProgramState&) {}

} // namespace cellpaint
