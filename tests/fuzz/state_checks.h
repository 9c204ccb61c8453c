#pragma once

// Checks on the program's state, shared by the whole-program fuzz targets and the soak.

#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "host/scripted/scripted_host.h"
#include "picture/program_state.h"
#include "picture/redraws.h"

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

// A scripted host that checks the program's state whenever the program reads the mouse, where
// every command has come back. Only a ProgramState's own mouse reads it, so the state watched
// is alive at every reading.
class StateCheckingHost : public ScriptedHost {
  public:
    void watch(const ProgramState& state) { state_ = &state; }

    PointerReading read_pointer() override {
        if (state_) {
            check(within(state_->picture().grid_size(), min_grid_size, max_grid_size),
                  "the grid size stays 2..100");
            on_reading(*state_);
        }
        return ScriptedHost::read_pointer();
    }

  protected:
    // What a particular run checks or records besides.
    virtual void on_reading(const ProgramState&) {}

  private:
    const ProgramState* state_ = nullptr;
};

} // namespace cellpaint::fuzz
