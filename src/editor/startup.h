#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace cellpaint {

class Host;
class ProgramState;

// Sees the state of every start before the start runs, so checks from outside (the fuzz
// targets) can watch what the program keeps while it runs.
using StartWatch = std::function<void(const ProgramState&)>;

// Runs the editor on a host until it ends; returns the exit status. Every file name resolves
// against `root`.
int run_program(Host& host, const std::vector<std::string>& arguments,
                const FileRoot& root = FileRoot::working_directory(), const StartWatch& watch = {});

} // namespace cellpaint
