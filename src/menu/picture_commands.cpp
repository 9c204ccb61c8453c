/*
 * Carries out the menu's whole-picture commands: each changes the picture through state.edits,
 * then redraws from state.picture() or cell by cell. The two commands that need numbers ask for
 * them first, with a check passed along to refuse values out of range.
 */
#include "menu/picture_commands.h"

#include "picture/program_state.h"
#include "picture/questions.h"
#include "picture/redraws.h"

namespace cellpaint {

namespace {

// One row above the second question, so both colours stay readable together.
constexpr int from_colour_row = question_row - 1;
constexpr int to_colour_row = question_row;

std::int16_t ask_colour(ProgramState& state, int row, const char* prompt) {
    return ask_integer_on_row(
        state, row, prompt, [](std::int16_t colour) { return colour >= 0 && colour <= 15; },
        "Colours are 0 to 15");
}

} // namespace

void set_grid_dimension(ProgramState& state) {
    clear_prompt_row(state.console, question_row);
    // Only a size that divides the grid area gives cells that meet the lines; the lower bound
    // is tested before the division.
    ask_integer_on_row(
        state, question_row, "Dimmension of pole ",
        [&](std::int16_t n) {
            // The check also applies the size: set_grid_size runs only after the other tests pass,
            // and the redraw below then reads the new size.
            return n <= max_grid_size && n >= min_grid_size && grid_side % n == 0 &&
                   state.edits.set_grid_size(n);
        },
        "Sizes: 2, 4, 5, 8, 10, 16, 20, 25, 40, 50, 80, 100");
    state.screen.fill_box(grid_area.top_left(), grid_area.bottom_right(), 0);
    state.screen.fill_box(preview_clearing.top_left(), preview_clearing.bottom_right(), 0);
    draw_grid_lines(state.screen, state.picture());
    draw_picture(state.screen, state.picture());
}

void replace_colour(ProgramState& state) {
    clear_prompt_row(state.console, from_colour_row);
    clear_prompt_row(state.console, to_colour_row);
    const std::int16_t from = ask_colour(state, from_colour_row, "Change color : ");
    const std::int16_t to = ask_colour(state, to_colour_row, "To color : ");
    const int n = state.picture().grid_size();
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            if (state.picture().cell(i, j) != from) continue;
            // Stored before the cell changes; cells of other colours keep the undo value they had.
            state.undo_cells[i][j] = from;
            state.edits.set_cell(i, j, to);
            draw_cell(state.screen, state.picture(), i, j, to);
        }
}

void copy_preview_to_cells(ProgramState& state) {
    state.console.set_cursor(1, 1);
    state.console.print_line("ResPalette");
    const int n = state.picture().grid_size();
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            // Every cell is read from the screen before the redraw below starts, so that drawing
            // cannot disturb pixels still to be read.
            const PixelPosition p = preview_pixel(i, j);
            state.edits.set_cell(i, j, static_cast<std::int16_t>(state.screen.get_pixel(p.x, p.y)));
        }
    draw_grid_lines(state.screen, state.picture());
    draw_picture(state.screen, state.picture());
}

} // namespace cellpaint
