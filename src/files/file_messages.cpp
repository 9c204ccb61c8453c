/*
 * Fits a message about a file into a fixed width by shortening the file name before the fixed
 * text, then prints it on the question row once that row is cleared.
 */
#include "files/file_messages.h"

#include "picture/program_state.h"
#include "picture/redraws.h"

namespace cellpaint {

std::string fitted_message(std::string_view before, std::string_view name, std::string_view after,
                           std::size_t width) {
    constexpr std::string_view ellipsis = "...";
    const std::size_t fixed = before.size() + after.size();
    std::string message(before);
    if (fixed + name.size() <= width) {
        message += name;
    } else if (fixed + ellipsis.size() < width) {
        // With `before` of 5 characters, no `after`, a name of 12 and width 15, 7 characters stay:
        // the first 4, "...", then the last 3.
        const std::size_t kept = width - fixed - ellipsis.size();
        message += name.substr(0, kept - kept / 2);
        message += ellipsis;
        message += name.substr(name.size() - kept / 2);
    }
    message += after;
    return message.substr(0, width);
}

void show_file_message(ProgramState& state, std::string_view before, std::string_view name,
                       std::string_view after) {
    clear_prompt_row(state.console, question_row);
    state.console.print_text(fitted_message(before, name, after, prompt_columns));
}

} // namespace cellpaint
