/*
 * Gives each error number its report text, which PlatformError takes as its what() and the console
 * prints ahead of the address.
 */
#include "platform/errors.h"

namespace cellpaint {

// The texts are literals, so callers may keep the pointer and must not free it. An unlisted number
// gets the default text, never null, which std::runtime_error could not be built from.
const char* error_message(int number) {
    switch (number) {
    case illegal_function_call:
        return "Illegal function call";
    case overflow_error:
        return "Overflow";
    case out_of_memory:
        return "Out of memory";
    case internal_error:
        return "Internal error";
    case bad_file_name_or_number:
        return "Bad file name or number";
    case file_already_open:
        return "File already open";
    case device_io_error:
        return "Device I/O error";
    case disk_full:
        return "Disk full";
    case bad_file_name:
        return "Bad file name";
    case too_many_files:
        return "Too many files";
    case permission_denied:
        return "Permission denied";
    case path_file_access_error:
        return "Path/File access error";
    case path_not_found:
        return "Path not found";
    default:
        return "Unprintable error";
    }
}

} // namespace cellpaint
