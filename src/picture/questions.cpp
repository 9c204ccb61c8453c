/*
 * Repeats a console question on one row until the caller's test takes the answer, and runs whole
 * commands so that leaving a question ends them. The three public askers differ only in the
 * console call they hand to one shared loop. That loop catches nothing, so a QuestionLeft thrown
 * while asking goes on to run_leavable, which turns it into false.
 */
#include "picture/questions.h"

#include "picture/program_state.h"
#include "picture/redraws.h"
#include "platform/console.h"

namespace cellpaint {

namespace {

// Answer stands only in the return type, so callers name it; the callables are deduced.
template <typename Answer, typename Ask, typename Accept>
Answer ask_on_row(ProgramState& state, int row, Ask ask, const Accept& accept,
                  std::string_view hint) {
    for (;;) {
        state.console.set_cursor(row, 1);
        Answer answer = ask();
        if (accept(answer)) return answer;
        state.console.beep();
        state.host.show_title_note(std::string(hint), title_note_seconds);
        clear_prompt_row(state.console, row);
        if (row == first_prompt_row) draw_bottom_grid_line(state.screen);
    }
}

} // namespace

std::int16_t ask_integer_on_row(ProgramState& state, int row, std::string_view prompt,
                                const std::function<bool(std::int16_t)>& accept,
                                std::string_view hint) {
    return ask_on_row<std::int16_t>(
        state, row, [&] { return state.console.ask_integer(prompt); }, accept, hint);
}

std::string ask_text_on_row(ProgramState& state, int row, std::string_view prompt,
                            const std::function<bool(const std::string&)>& accept,
                            std::string_view hint) {
    return ask_on_row<std::string>(
        state, row, [&] { return state.console.ask_text(prompt); }, accept, hint);
}

std::string ask_line_on_row(ProgramState& state, int row, std::string_view prompt,
                            const std::function<bool(const std::string&)>& accept,
                            std::string_view hint) {
    return ask_on_row<std::string>(
        state, row, [&] { return state.console.ask_line(prompt); }, accept, hint);
}

bool run_leavable(ProgramState& state, const std::function<void()>& command) {
    // Copied first, since the command may change the document before a later question is left.
    const Document before = state.document;
    (void)state.console.take_question_rows();
    try {
        command();
        (void)state.console.take_question_rows();
        return true;
    } catch (const QuestionLeft&) {
        // Only the document goes back here; cells, size or colours the command has already changed
        // stay as they are.
        state.document = before;
        if (const auto rows = state.console.take_question_rows())
            for (int row = rows->first; row <= rows->second; ++row)
                clear_prompt_row(state.console, row);
        return false;
    }
}

} // namespace cellpaint
