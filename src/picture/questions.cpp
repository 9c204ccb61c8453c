#include "picture/questions.h"

#include "picture/picture.h"

namespace cellpaint {

std::int16_t ask_integer_on_row(ProgramState& state, int row, std::string_view prompt,
                                const std::function<bool(std::int16_t)>& accept) {
    for (;;) {
        state.console.set_cursor(row, 1);
        const std::int16_t value = state.console.ask_integer(prompt);
        if (accept(value)) return value;
        state.console.beep();
        clear_prompt_row(state, row);
        if (row == first_prompt_row) draw_bottom_grid_line(state);
    }
}

} // namespace cellpaint
