#pragma once

#include <functional>

#include "platform/errors.h"

namespace cellpaint::testing {

// The error number an action raises, or 0 when it raises none.
inline int platform_error_of(const std::function<void()>& action) {
    try {
        action();
    } catch (const PlatformError& e) {
        return e.number();
    }
    return 0;
}

} // namespace cellpaint::testing
