#pragma once

// The platform services one run of the program uses. They outlive a restart: the screen, the
// key buffer, the command tail and the file root stay, everything else starts afresh.

#include <string>
#include <vector>

#include "host_api/host.h"
#include "platform/console.h"
#include "platform/file_system.h"
#include "platform/program_and_text.h"
#include "platform/raster_screen.h"

namespace cellpaint {

struct Platform {
    // `typed_tail` is the command tail before its letters were upper-cased; every file name
    // resolves against `root`.
    Platform(Host& h, std::string tail, std::string typed_tail, FileRoot root)
        : host(h), command_tail(std::move(tail)), typed_command_tail(std::move(typed_tail)),
          file_root(std::move(root)) {
        host.attach_screen(&screen);
    }
    Platform(Host& h, std::string tail) : Platform(h, tail, tail, FileRoot::working_directory()) {}
    ~Platform() { host.attach_screen(nullptr); }
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    Host& host;
    RasterScreen screen;
    Console console{host, screen};
    const std::string command_tail;
    const std::string typed_command_tail;
    const FileRoot file_root;
    // Where a picture with unsaved changes is kept when the program ends abruptly, the first
    // that takes it, and where recovered pictures are looked for; none keeps nothing.
    std::vector<std::string> recovery_places;
};

} // namespace cellpaint
