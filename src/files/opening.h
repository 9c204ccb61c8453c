#pragma once

// Bringing a picture in: the Open command (a picture, or only the palette of a ".get" file)
// and the picture named on the command line. A file is read whole and checked before anything
// changes; one that is missing, unreadable or not a picture changes nothing, and the question
// row says so.

#include <string>

#include "files/picture_file.h"

namespace cellpaint {

class ProgramState;

void open_picture(ProgramState& state);

// A file dropped on the window, opened as Open opens it by its extension: a picture (saved
// back to that file), or only the palette of a ".get" file; anything else is refused.
void open_dropped_file(ProgramState& state, const std::string& file);

// `argument` is the command tail without its trailing blanks, `typed` the same text with its
// letters as typed. The file opened is the argument as typed where it exists, else the name
// found by letter case.
void load_startup_picture(ProgramState& state, const std::string& argument,
                          const std::string& typed);

// The picture's size and cells, drawn cell by cell, column by column, on a blacked-out grid
// area with its new lines; with `keep_for_undo` the cells are also the undo values. Cells beyond
// the new size keep theirs.
void load_picture_cells(ProgramState& state, const Picture& picture, bool keep_for_undo);
// The 16 entries, each shown at once; an entry of -1 keeps its screen colour.
void load_palette_block(ProgramState& state, const Palette& palette);

} // namespace cellpaint
