#include "host/sdl/sdl_host.h"

#include <SDL.h>
#include <cstdio>

namespace cellpaint {

// TODO: the window.
std::unique_ptr<SdlHost> SdlHost::open() {
    std::fprintf(stderr, "cellpaint: no window yet\n");
    return nullptr;
}

} // namespace cellpaint
