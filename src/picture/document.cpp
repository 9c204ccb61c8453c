/*
 * Derives the save target and the displayed names from the path, which wins and gains no
 * extension, or else from the typed name.
 */
#include "picture/document.h"

#include "platform/code_page.h"

namespace cellpaint {

namespace {

constexpr std::string_view extension = ".qpx";

} // namespace

std::string Document::target() const {
    if (path) return *path;
    if (file_name.empty()) return "";
    return code_page_to_utf8(file_name) + std::string(extension);
}

std::string Document::shown_name() const {
    if (path) return utf8_to_code_page(*path);
    if (file_name.empty()) return "";
    return file_name + std::string(extension);
}

std::string Document::title_name() const {
    const std::string file = target();
    // Without a slash, npos + 1 wraps to 0 and the whole name stays.
    return file.substr(file.rfind('/') + 1);
}

} // namespace cellpaint
