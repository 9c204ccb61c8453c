#pragma once

// The screen as a picture for the user: its 640 x 480 colour indices and its palette, as the
// window shows them (6-bit components widened to 8), written as a palette PNG. The pointer,
// the edit cursor and the list of controls are the window's and not in it.

#include <string>

namespace cellpaint {

class RasterScreen;

struct ScreenshotResult {
    bool saved = false;
    std::string name;   // the file's name, when saved
    std::string reason; // why not, otherwise
};

// Saves the screen as cellpaint-YYYYMMDD-HHMMSS.png in `directory` (local time), or with
// "-2", "-3"... behind the time where that name is taken: no file is ever replaced.
ScreenshotResult save_screenshot(const RasterScreen& screen, const std::string& directory = "");

} // namespace cellpaint
