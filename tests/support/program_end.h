#pragma once

#include "platform/errors.h"

namespace cellpaint::testing {

// Runs an operation until it returns or the program ends; the exit status, or -1 when it
// returned.
template <typename Operation> int status_of(Operation operation) {
    try {
        operation();
    } catch (const ProgramEnd& end) {
        return end.status;
    }
    return -1;
}

} // namespace cellpaint::testing
