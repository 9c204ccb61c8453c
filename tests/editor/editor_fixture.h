#pragma once

// A picture session that can also run the editing loop.

#include <gtest/gtest.h>

#include "editor/editing_loop.h"
#include "picture/picture_fixture.h"

namespace cellpaint::testing {

struct Session : PictureSession {
    int run_loop() {
        return run_outcome([&] { return editing_loop(state); });
    }
};

class EditorFixture : public ::testing::Test, public Session {};

} // namespace cellpaint::testing
