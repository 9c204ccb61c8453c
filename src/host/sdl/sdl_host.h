#pragma once

// The real window: SDL2 video, pointer, keyboard, audio and clock behind the Host interface.

#include <memory>

#include "host/host.h"

namespace cellpaint {

class SdlHost : public Host {
public:
    // The window host, or null with one line on stderr when no display can be opened.
    static std::unique_ptr<SdlHost> open();
};

} // namespace cellpaint
