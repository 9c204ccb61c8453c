#pragma once

#include <stdexcept>
#include <string>

#include "host_api/host.h" // ProgramEnd

namespace cellpaint {

// Error numbers of the failures the platform services can raise; the report names them by message.
enum ErrorNumber : int {
    illegal_function_call = 5,
    overflow_error = 6,
    out_of_memory = 7,
    internal_error = 51,
    bad_file_name_or_number = 52,
    file_already_open = 55,
    device_io_error = 57,
    disk_full = 61,
    bad_file_name = 64,
    too_many_files = 67,
    permission_denied = 70,
    path_file_access_error = 75,
    path_not_found = 76,
};

// The text the error report shows for an error number.
const char* error_message(int number);

// A failure the program cannot continue from; start-up turns it into the error report.
class PlatformError : public std::runtime_error {
  public:
    explicit PlatformError(int number)
        : std::runtime_error(error_message(number)), number_(number) {}
    int number() const { return number_; }

  private:
    int number_;
};

} // namespace cellpaint
