#include "picture/questions.h"

#include "picture/program_state.h"
#include "picture/redraws.h"

namespace cellpaint {

namespace {

template <typename Answer, typename Ask, typename Accept>
Answer ask_on_row(ProgramState& state, int row, Ask ask, const Accept& accept) {
    for (;;) {
        state.console.set_cursor(row, 1);
        Answer answer = ask();
        if (accept(answer)) return answer;
        state.console.beep();
        clear_prompt_row(state.console, row);
        if (row == first_prompt_row) draw_bottom_grid_line(state.screen);
    }
}

} // namespace

std::int16_t ask_integer_on_row(ProgramState& state, int row, std::string_view prompt,
                                const std::function<bool(std::int16_t)>& accept) {
    return ask_on_row<std::int16_t>(
        state, row, [&] { return state.console.ask_integer(prompt); }, accept);
}

std::string ask_text_on_row(ProgramState& state, int row, std::string_view prompt,
                            const std::function<bool(const std::string&)>& accept) {
    return ask_on_row<std::string>(
        state, row, [&] { return state.console.ask_text(prompt); }, accept);
}

std::string ask_line_on_row(ProgramState& state, int row, std::string_view prompt,
                            const std::function<bool(const std::string&)>& accept) {
    return ask_on_row<std::string>(
        state, row, [&] { return state.console.ask_line(prompt); }, accept);
}

} // namespace cellpaint
