#include "files/unsaved_changes.h"

#include <algorithm>

#include "picture/picture.h"

namespace cellpaint {

namespace {

constexpr std::string_view program_name = "cellpaint";

} // namespace

PictureData picture_of(const ProgramState& state) {
    PictureData picture;
    const int n = state.grid_size();
    picture.grid_size = n;
    picture.cells.reserve(static_cast<std::size_t>(n * n));
    for (int x = 0; x < n; ++x)
        picture.cells.insert(picture.cells.end(), state.cells[x].begin(),
                             state.cells[x].begin() + n);
    picture.palette = state.palette;
    return picture;
}

void note_picture_saved(ProgramState& state) {
    state.saved_picture = encode_picture(picture_of(state));
    state.saved_nowhere = false;
}

bool has_unsaved_changes(const ProgramState& state) {
    if (state.saved_nowhere) return true;
    // Before start-up has drawn the picture there is nothing to lose.
    if (state.saved_picture.empty()) return false;
    return encode_picture(picture_of(state)) != state.saved_picture;
}

std::string window_title(const ProgramState& state) {
    std::string name = "untitled";
    if (!state.file_name.empty()) {
        const std::string& shown = state.file_name_as_typed.value_or(state.file_name);
        name = shown.substr(shown.rfind('/') + 1) + ".qpx";
    }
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
