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

// What the command line chose for the start besides the picture.
struct StartChoices {
    // The first start takes the newest recovered picture instead of a named one.
    bool recover = false;
    // Where an abrupt end keeps a picture with unsaved changes, the first that takes it, and
    // where the recovered pictures are looked for; none keeps nothing.
    std::vector<std::string> recovery_places;
};

// Runs the editor on a host until it ends; returns the exit status. Every file name resolves
// against `root`.
int run_program(Host& host, const std::vector<std::string>& arguments,
                const FileRoot& root = FileRoot::working_directory(),
                const StartChoices& choices = {}, const StartWatch& watch = {});

} // namespace cellpaint
