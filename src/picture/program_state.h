#pragma once

// Everything one start of the program owns: the picture with its one-value undo store, the
// document it belongs to and what the screen keeps. A restart drops it and builds a new one.

#include <array>
#include <cstdint>
#include <string>

#include "picture/document.h"
#include "picture/history.h"
#include "picture/layout.h"
#include "picture/picture.h"
#include "picture/picture_edits.h"
#include "platform/mouse.h"
#include "platform/platform.h"
#include "platform/raster_screen.h"

namespace cellpaint {

// What a command, the menu or the editing loop leaves the program to do.
enum class Outcome {
    go_on,
    new_requested, // New: start again from the first step
    end,           // Exit, Ctrl+End or a closed window: end normally
};

constexpr int label_count = 11;

class ProgramState {
  public:
    explicit ProgramState(Platform& p);
    ~ProgramState();
    ProgramState(const ProgramState&) = delete;
    ProgramState& operator=(const ProgramState&) = delete;

    Platform& platform;
    Host& host;
    RasterScreen& screen;
    Console& console;
    Mouse mouse;

    // The picture changes only through `edits`; the history records each step of the user's.
    const Picture& picture() const { return edits.picture(); }
    PictureEdits edits;
    History history{edits};
    // For each cell, the value it had before its last real change.
    CellTable undo_cells{};
    Document document;

    std::array<ImageBuffer, label_count> label_images{};
    // The window title last set, so it is sent only when it changes.
    std::string shown_title;
    // The editing loop's drawing colour; the tools read it and palette editing sets it.
    std::int16_t current_colour = 0;

    // Whether the press now held began strictly inside `area`.
    bool press_began_in(const Rect& area) const {
        const auto start = mouse.press_start();
        return start && area.strictly_contains(start->x, start->y);
    }
};

// Every cell of the picture becomes its own undo value, so one undo brings the whole picture back.
void keep_picture_for_undo(ProgramState& state);

} // namespace cellpaint
