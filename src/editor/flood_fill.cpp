#include "editor/flood_fill.h"

#include "editor/picture.h"

namespace cellpaint {

void flood_fill(ProgramState&, int, int) {}

} // namespace cellpaint
