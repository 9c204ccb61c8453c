#include "files/opening.h"

namespace cellpaint {

void open_picture(ProgramState&) {}

} // namespace cellpaint
