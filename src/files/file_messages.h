#pragma once

// What the file commands tell the user about a file, on the question row.

#include <cstddef>
#include <string>
#include <string_view>

#include "picture/layout.h"

namespace cellpaint {

class ProgramState;

// `before` + `name` + `after`, the name shortened in the middle with "..." where the whole
// would not fit `width` columns (the prompt row's), so no message reaches the tool panel or
// scrolls.
std::string fitted_message(std::string_view before, std::string_view name, std::string_view after,
                           std::size_t width = prompt_columns);

// The fitted message on the cleared question row.
void show_file_message(ProgramState& state, std::string_view before, std::string_view name,
                       std::string_view after = "");

} // namespace cellpaint
