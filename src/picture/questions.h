#pragma once

// Questions on a prompt row whose answer must also pass a test of the caller's.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace cellpaint {

class ProgramState;

// Asks for a number at column 1 of `row` until `accept` takes it. A refused answer beeps once,
// says `hint` in the title for a moment (the screen's texts stay as they are) and clears the
// row (drawing the grid's bottom line back where the row covers it), so nothing of the refused
// attempt stays; the caller clears the row before the first attempt where it wants that.
std::int16_t ask_integer_on_row(ProgramState& state, int row, std::string_view prompt,
                                const std::function<bool(std::int16_t)>& accept,
                                std::string_view hint);

// The same for a text: one field as `ask_text` reads it, or with ask_line_on_row the whole
// line as typed.
std::string ask_text_on_row(ProgramState& state, int row, std::string_view prompt,
                            const std::function<bool(const std::string&)>& accept,
                            std::string_view hint);
std::string ask_line_on_row(ProgramState& state, int row, std::string_view prompt,
                            const std::function<bool(const std::string&)>& accept,
                            std::string_view hint);

// How long a note in the title stays: a hint, what a save or an undo did.
constexpr double title_note_seconds = 3;

// Runs a command whose questions the user may leave (Esc on an empty answer). Leaving ends it
// at once: the document is as it was before the command (a refused name it kept goes), and the
// rows its questions took are cleared. False when the question was left.
bool run_leavable(ProgramState& state, const std::function<void()>& command);

} // namespace cellpaint
