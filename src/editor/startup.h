#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace cellpaint {

class Host;

struct StartOptions {
    // Where an abrupt end keeps a picture with unsaved changes; none keeps nothing.
    std::optional<std::string> recovery_directory;
    // The first start takes the newest recovery file there as its picture.
    bool recover = false;
};

// Runs the editor on a host until it ends; returns the exit status. Every file name resolves
// against `root`.
int run_program(Host& host, const std::vector<std::string>& arguments,
                const FileRoot& root = FileRoot::working_directory(),
                const StartOptions& options = {});

} // namespace cellpaint
