#include "files/unsaved_changes.h"

#include "picture/program_state.h"

namespace cellpaint {

namespace {

constexpr std::string_view program_name = "cellpaint";

} // namespace

void note_picture_saved(ProgramState& state) {
    state.document.saved_picture = encode_picture(state.picture());
    state.document.saved_target = state.document.target();
    state.document.saved_nowhere = false;
}

bool has_unsaved_changes(const ProgramState& state) {
    const Document& document = state.document;
    if (document.saved_nowhere) return true;
    // Before start-up has drawn the picture there is nothing to lose.
    if (document.saved_picture.empty()) return false;
    // A picture under another name than its file's is in no file of that name.
    return document.target() != document.saved_target ||
           encode_picture(state.picture()) != document.saved_picture;
}

std::string window_title(const ProgramState& state) {
    std::string name = state.document.title_name();
    if (name.empty()) name = "untitled";
    if (has_unsaved_changes(state)) name += '*';
    return name + " - " + std::string(program_name);
}

void show_window_title(ProgramState& state) {
    std::string title = window_title(state);
    if (title == state.shown_title) return;
    state.host.set_title(title);
    state.shown_title = std::move(title);
}

} // namespace cellpaint
