#include "files/saving.h"

#include <string>

#include "files/file_messages.h"
#include "files/picture_file.h"
#include "files/unsaved_changes.h"
#include "picture/program_state.h"
#include "picture/questions.h"
#include "picture/redraws.h"
#include "platform/file_system.h"
#include "platform/program_and_text.h"

namespace cellpaint {

namespace {

constexpr std::string_view file_name_question = "What is filename :";
constexpr std::string_view changes_name_question = "What is filename ";
constexpr std::string_view untitled = "untitled";
constexpr std::string_view name_hint = "Names are 1 to 8 characters, without a dot";
// How long the reason for a failed save stays before the name is asked for again; a key cuts
// it short and counts as the first key of the name.
constexpr int failed_save_pause = 2;
// The most that "Save changes in file NAME.qpx" takes, so that the answer has room on the row.
constexpr std::size_t changes_question_width = 40;

bool yes(std::string_view answer) {
    return lower_case(answer) == "y";
}

bool save_file_question(ProgramState& state) {
    clear_prompt_row(state.console, question_row);
    return yes(state.console.ask_text("Save File (Y/N) "));
}

// The name question after a failed save: the same, but an empty answer gives up; false then.
bool ask_file_name_again(ProgramState& state) {
    clear_prompt_row(state.console, question_row);
    bool given = true;
    ask_text_on_row(
        state, question_row, changes_name_question,
        [&](const std::string& name) {
            given = !name.empty();
            if (given) state.document.set_file_name(name);
            return !given || valid_file_name(name);
        },
        name_hint);
    return given;
}

} // namespace

bool valid_file_name(std::string_view name) {
    return !name.empty() && name.size() <= 8 && name.find('.') == std::string_view::npos;
}

void ask_file_name(ProgramState& state, std::string_view prompt, bool force) {
    // A command-line picture's name is the file it came from, however it looks.
    if (!force && (state.document.path || valid_file_name(state.document.file_name))) return;
    clear_prompt_row(state.console, question_row);
    // Each answer goes straight into the name, a refused one too, until a valid one comes.
    ask_text_on_row(
        state, question_row, prompt,
        [&](const std::string& name) {
            state.document.set_file_name(name);
            return valid_file_name(name);
        },
        name_hint);
}

bool write_picture_file(ProgramState& state) {
    const Document& document = state.document;
    // A command-line picture goes back to the file it was read from, whatever its letter case.
    const std::string target = document.path
                                   ? resolve_letter_case(state.platform.file_root, *document.path)
                                   : document.target();
    const FileOutcome outcome =
        write_file_start(state.platform.file_root, target, encode_picture(state.picture()));
    if (outcome) {
        note_picture_saved(state);
        state.host.show_title_note("Saved " + document.title_name(), title_note_seconds);
        return true;
    }
    show_file_message(state, "Cannot save ", document.shown_name(), ": " + outcome.reason());
    return false;
}

void save_file(ProgramState& state) {
    if (!save_file_question(state)) return;
    ask_file_name(state, file_name_question, false);
    (void)write_picture_file(state);
}

void save_file_as(ProgramState& state) {
    if (!save_file_question(state)) return;
    ask_file_name(state, file_name_question, true);
    (void)write_picture_file(state);
}

SaveChoice save_changes_prompt(ProgramState& state) {
    if (!has_unsaved_changes(state)) return SaveChoice::dropped;
    Document& document = state.document;
    if (document.file_name.empty() && !document.path) document.set_file_name(std::string(untitled));
    // Only a clear yes or no settles it: an answer typed by accident, or Enter alone, would
    // otherwise throw the picture away.
    for (;;) {
        clear_prompt_row(state.console, question_row);
        const std::string before = "Save changes in file ";
        state.console.print_text(before);
        const std::size_t room = changes_question_width - before.size();
        state.console.print_text(document.path
                                     ? fitted_message("", document.shown_name(), "", room)
                                     : fitted_message("", document.file_name, ".qpx", room));
        const std::string answer = state.console.ask_text("");
        const char first = answer.empty() ? '\0' : answer.front();
        if (first == 'n' || first == 'N') return SaveChoice::dropped;
        if (first == 'y' || first == 'Y') break;
        state.console.beep();
        state.host.show_title_note("Answer y or n", title_note_seconds);
    }
    ask_file_name(state, changes_name_question, document.file_name == untitled && !document.path);
    // Ending or starting again now would lose the picture: the user gives another name or
    // gives up.
    while (!write_picture_file(state)) {
        state.console.pause_seconds(failed_save_pause);
        if (!ask_file_name_again(state)) return SaveChoice::kept;
    }
    return SaveChoice::saved;
}

} // namespace cellpaint
