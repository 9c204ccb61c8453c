#include "picture/program_state.h"

#include <algorithm>

#include "platform/console.h"

namespace cellpaint {

namespace {

// The part of the grid's bottom line (y = 400 in the first prompt row) under the blanked columns.
void restore_bottom_grid_line(RasterScreen& screen, int first_column, int last_column) {
    const Rect& g = grid_area;
    const int from = (first_column - 1) * 8;
    const int to = std::min(g.right, last_column * 8 - 1);
    if (from <= to) screen.draw_line(at(to, g.bottom), at(from, g.bottom), -1);
}

} // namespace

ProgramState::ProgramState(Platform& p)
    : platform(p), host(p.host), screen(p.screen), console(p.console), mouse(p.host) {
    console.on_row_cleared([this](int row, int first, int last) {
        if (row == first_prompt_row) restore_bottom_grid_line(screen, first, last);
    });
}

// The console outlives a restart; the next start's state puts its own hooks in.
ProgramState::~ProgramState() {
    console.on_row_cleared(nullptr);
    console.on_report(nullptr);
}

void keep_picture_for_undo(ProgramState& state) {
    const int n = state.picture().grid_size();
    for (int i = 0; i < n; ++i)
        std::copy_n(state.picture().cells()[i].begin(), n, state.undo_cells[i].begin());
}

} // namespace cellpaint
