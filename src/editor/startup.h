#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace cellpaint {

class Host;

// What the command line chose for the start besides the picture.
struct StartChoices {
    // The first start takes the newest recovered picture instead of a named one.
    bool recover = false;
    // Where an abrupt end keeps a picture with unsaved changes, and where the recovered
    // pictures are; none keeps nothing.
    std::optional<std::string> recovery_directory;
};

// Runs the editor on a host until it ends; returns the exit status. Every file name resolves
// against `root`.
int run_program(Host& host, const std::vector<std::string>& arguments,
                const FileRoot& root = FileRoot::working_directory(),
                const StartChoices& choices = {});

} // namespace cellpaint
