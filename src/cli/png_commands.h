#pragma once

// The two commands that turn a picture file into a PNG image and back, reading and writing
// through the file layer, each answering with an exit status and the one line to tell the user.

#include <string>

#include "files/png_pictures.h"
#include "platform/file_system.h"

namespace cellpaint {

struct CommandOutcome {
    int status = 0;      // 0, or 2 when nothing was written
    std::string message; // the line for stderr, empty on success
};

// A failed command leaves the output's name as it was, and an existing file there is replaced
// only when `force` is given, and never when it is the input file itself (by any of its names).
// Names are used as given, relative to the root. The import takes the image at `scale` as
// png_to_picture does.
CommandOutcome export_png(const FileRoot& root, const std::string& picture_name,
                          const std::string& png_name, int scale, bool force);
CommandOutcome import_png(const FileRoot& root, const std::string& png_name,
                          const std::string& picture_name, int scale, bool force);

} // namespace cellpaint
