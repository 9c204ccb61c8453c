#include "editor/palette_editing.h"

#include "editor/picture.h"

namespace cellpaint {

void edit_palette_entry(ProgramState&, int) {}

} // namespace cellpaint
