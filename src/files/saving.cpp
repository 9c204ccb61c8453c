#include "files/saving.h"

namespace cellpaint {

void save_file(ProgramState&) {}

void save_file_as(ProgramState&) {}

// Until pictures can be written there is nothing to save, as if the answer were no.
bool save_changes_prompt(ProgramState&) {
    return true;
}

} // namespace cellpaint
