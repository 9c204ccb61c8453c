/*
 * Fills the region around the pointed-at cell with the current colour.
 */
#pragma once

namespace cellpaint {

class ProgramState;

void flood_fill(ProgramState& state, int pointer_x, int pointer_y);

} // namespace cellpaint
