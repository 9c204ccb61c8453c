#pragma once

// The Options menu's commands on the whole picture. Each runs to completion with the menu open
// and draws only outside its panel.

namespace cellpaint {

class ProgramState;

// Asks for a size that divides the grid area evenly and shows that many cells per side. The
// cells and their undo values stay, so a size that grows back shows the earlier cells again.
void set_grid_dimension(ProgramState& state);

// Asks for two colours and gives every cell of the picture holding the first one the second,
// keeping the first as its undo value.
void replace_colour(ProgramState& state);

// Takes the picture back from what the preview shows now, whether or not it matches the cells.
void copy_preview_to_cells(ProgramState& state);

} // namespace cellpaint
