#include <vector>

#include "editor/startup.h"
#include "host/sdl/sdl_host.h"

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    auto host = cellpaint::SdlHost::open();
    if (!host) return 1;
    return cellpaint::run_program(*host, arguments);
}
