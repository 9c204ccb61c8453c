#pragma once

#include <string>
#include <vector>

#include "platform/file_system.h"

namespace cellpaint {

class Host;

// What the command line chose for the start besides the picture.
struct StartChoices {
    bool recover = false; // the newest recovered picture instead of a named one
};

// Runs the editor on a host until it ends; returns the exit status. Every file name resolves
// against `root`.
int run_program(Host& host, const std::vector<std::string>& arguments,
                const FileRoot& root = FileRoot::working_directory(),
                const StartChoices& choices = {});

} // namespace cellpaint
