#include <csignal>
#include <cstdio>
#include <exception>
#include <vector>

#include "editor/startup.h"
#include "host/sdl/sdl_host.h"

int main(int argc, char** argv) {
    // A write past a file size limit or into a closed pipe must fail and be reported, not
    // end the program behind the user's back.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    try {
        std::vector<std::string> arguments(argv + 1, argv + argc);
        auto host = cellpaint::SdlHost::open();
        if (!host) return 1;
        return cellpaint::run_program(*host, arguments);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "cellpaint: %s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "cellpaint: unexpected failure\n");
    }
    return 1;
}
