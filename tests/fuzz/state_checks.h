#pragma once

// Range checks on the program's state, shared by the whole-program fuzz targets and the soak.

#include <cstdint>

#include "picture/picture.h"

namespace cellpaint::fuzz {

inline bool within(int value, int low, int high) {
    return value >= low && value <= high;
}

inline bool cells_in_range(const CellTable& table) {
    for (const auto& column : table)
        for (const std::int16_t value : column)
            if (!within(value, 0, 15)) return false;
    return true;
}

} // namespace cellpaint::fuzz
