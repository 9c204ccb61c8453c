#pragma once

// Whether two names lead to one file, resolved as every file operation of a FileRoot resolves
// them: so that a command never writes its output over its own input.

#include <string>

#include "platform/file_system.h"

namespace cellpaint {

// Both names lead to the same existing file (one device and inode), their symbolic links
// followed: the same name, two hard links, or a link and its target. False when either cannot
// be reached.
bool same_file(const FileRoot& root, const std::string& a, const std::string& b);

} // namespace cellpaint
