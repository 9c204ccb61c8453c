#pragma once

#include <string>
#include <vector>

namespace cellpaint {

class Host;

// Runs the editor on a host until it ends; returns the exit status.
int run_program(Host& host, const std::vector<std::string>& arguments);

} // namespace cellpaint
