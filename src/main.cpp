#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <pwd.h>
#include <unistd.h>
#include <vector>

#include "editor/startup.h"
#include "host/sdl/sdl_host.h"
#include "host/sdl/termination_signals.h"
#include "icon.h"
#include "platform/file_system.h"

namespace {

// Where recovery files go: the state directory of the environment, the home directory taken
// from the user database where HOME is unset.
std::string recovery_directory() {
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        const passwd* user = ::getpwuid(::getuid());
        home = user ? user->pw_dir : nullptr;
    }
    return cellpaint::state_directory(std::getenv("XDG_STATE_HOME"), home);
}

} // namespace

int main(int argc, char** argv) {
    // A write past a file size limit or into a closed pipe must fail and be reported, not
    // end the program behind the user's back.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    // A logout or a kill ends the program through its host, which keeps unsaved work first.
    if (!cellpaint::catch_termination_signals())
        std::fputs("cellpaint: termination signals will end the program without keeping unsaved "
                   "changes\n",
                   stderr);
    try {
        std::vector<std::string> arguments(argv + 1, argv + argc);
        cellpaint::StartChoices choices;
        choices.recovery_directory = recovery_directory();
        if (!arguments.empty() && arguments.front() == "--recover") {
            choices.recover = true;
            arguments.erase(arguments.begin());
        }
        auto host = cellpaint::SdlHost::open();
        if (!host) return 1;
        const cellpaint::IconImage icon = cellpaint::icon_image();
        host->set_icon(icon.side, icon.indices, icon.palette);
        return cellpaint::run_program(*host, arguments, cellpaint::FileRoot::working_directory(),
                                      choices);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "cellpaint: %s\n", error.what());
    } catch (...) {
        std::fputs("cellpaint: unexpected failure\n", stderr);
    }
    return 1;
}
