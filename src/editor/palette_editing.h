/*
 * Asks for a colour-bar entry's new components; leaving throws QuestionLeft.
 */
#pragma once

namespace cellpaint {

class ProgramState;

void edit_palette_entry(ProgramState& state, int pointer_x);

} // namespace cellpaint
