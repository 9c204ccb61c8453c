#pragma once

// Whether the picture has changes not yet saved, and the window title that tells it.
//
// The picture has unsaved changes while the bytes a save would write differ from the bytes
// of its last save or load (at start, those of the empty picture). Changes undone, or a colour
// painted over itself, are no changes; a palette or grid size of its own is one.

#include <string>

#include "files/picture_file.h"

namespace cellpaint {

class ProgramState;

// The picture as it is now is the one in its file.
void note_picture_saved(ProgramState& state);

bool has_unsaved_changes(const ProgramState& state);

// "NAME.qpx - cellpaint", with a "*" behind the name while there are unsaved changes;
// "untitled" for a picture without a name. A name with folders shows its last part.
std::string window_title(const ProgramState& state);

// Sets the window title where it changed.
void show_window_title(ProgramState& state);

} // namespace cellpaint
