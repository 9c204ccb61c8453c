#pragma once

#include <string>
#include <vector>

#include "platform/file_system.h"

namespace cellpaint {

class Host;

// Runs the editor on a host until it ends; returns the exit status. Every file name resolves
// against `root`.
int run_program(Host& host, const std::vector<std::string>& arguments,
                const FileRoot& root = FileRoot::working_directory());

} // namespace cellpaint
