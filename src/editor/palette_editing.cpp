#include "editor/palette_editing.h"

#include "picture/program_state.h"
#include "picture/questions.h"
#include "picture/redraws.h"
#include "platform/numbers.h"

namespace cellpaint {

namespace {

constexpr int blue_row = first_prompt_row;
constexpr int green_row = first_prompt_row + 1;
constexpr int red_row = first_prompt_row + 2;

// Each component is six bits.
std::int16_t ask_component(ProgramState& state, int row, const char* prompt) {
    return ask_integer_on_row(
        state, row, prompt, [](std::int16_t value) { return value >= 0 && value <= 63; },
        "Red, green and blue are 0 to 63");
}

} // namespace

void edit_palette_entry(ProgramState& state, int pointer_x) {
    const int k = colour_bar_index(pointer_x);
    const std::int16_t colour_before = state.current_colour;
    state.current_colour = static_cast<std::int16_t>(k);
    for (int row = blue_row; row <= red_row; ++row)
        clear_prompt_row(state.console, row);
    // A marker in the middle third of the entry's colour-bar cell.
    const float s = swatch_size;
    const Rect cell = colour_bar_cell(k);
    const float corner_x = static_cast<float>(cell.left) + s / 3.0f;
    const float corner_y = static_cast<float>(cell.top) + s / 3.0f;
    state.screen.fill_box(at(corner_x, corner_y), at(corner_x + s / 3.0f, corner_y + s / 3.0f),
                          (k + 8) % 16);
    draw_bottom_grid_line(state.screen);
    std::int32_t blue = 0, green = 0, red = 0;
    try {
        blue = ask_component(state, blue_row, "How many blue  ");
        green = ask_component(state, green_row, "How many green ");
        red = ask_component(state, red_row, "How many red   ");
    } catch (const QuestionLeft&) {
        // Left, the entry and the drawing colour stay, and the marker goes: the bar is drawn
        // again from this cell on, as each cell covers the column it shares with the one before.
        state.current_colour = colour_before;
        for (int j = k; j < 16; ++j)
            draw_colour_bar_cell(state.screen, j);
        throw;
    }
    const float packed = static_cast<float>(65536 * blue + 256 * green + red);
    state.edits.set_palette_entry(k, packed);
    state.screen.set_palette_entry(k, static_cast<std::int32_t>(round_half_even(packed)));
    draw_colour_bar_cell(state.screen, k);
}

} // namespace cellpaint
