#pragma once

// The platform services one run of the program uses. They outlive a restart: the screen, the
// key buffer and the command tail stay, everything else starts afresh.

#include <string>

#include "host/host.h"
#include "platform/console.h"
#include "platform/files_and_program.h"
#include "platform/raster_screen.h"

namespace cellpaint {

struct Platform {
    explicit Platform(Host& h, std::string tail) : host(h), command_tail(std::move(tail)) {
        host.attach_screen(&screen);
    }
    ~Platform() { host.attach_screen(nullptr); }
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    Host& host;
    RasterScreen screen;
    Console console{host, screen};
    FileChannel channel;
    const std::string command_tail;
};

} // namespace cellpaint
