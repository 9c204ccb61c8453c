#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <pwd.h>
#include <unistd.h>
#include <vector>

#include "cli/command_line.h"
#include "cli/standard_streams.h"
#include "editor/startup.h"
#include "files/recovery.h"
#include "host/sdl/sdl_host.h"
#include "host/sdl/termination_signals.h"
#include "icon.h"
#include "platform/file_system.h"

namespace {

// Where recovery files go: the state directory of the environment, the home directory taken
// from the user database where HOME is unset; where that cannot take them, a folder in the
// temporary directory, then the working folder.
std::vector<std::string> recovery_places() {
    const char* home = std::getenv("HOME");
    if (!home || !*home) {
        const passwd* user = ::getpwuid(::getuid());
        home = user ? user->pw_dir : nullptr;
    }
    std::error_code unknown;
    const std::filesystem::path working = std::filesystem::current_path(unknown);
    return cellpaint::recovery_places(
        cellpaint::state_directory(std::getenv("XDG_STATE_HOME"), home), std::getenv("TMPDIR"),
        ::geteuid(), unknown ? "." : working.string());
}

} // namespace

int main(int argc, char** argv) {
    if (!cellpaint::open_closed_standard_streams()) {
        std::fputs("cellpaint: cannot open /dev/null in place of a closed standard stream\n",
                   stderr);
        return 1;
    }
    // A write past a file size limit or into a closed pipe must fail and be reported, not
    // end the program behind the user's back.
    std::signal(SIGXFSZ, SIG_IGN);
    std::signal(SIGPIPE, SIG_IGN);
    try {
        const std::vector<std::string> arguments(argv + 1, argv + argc);
        const auto root = cellpaint::FileRoot::working_directory();
        const cellpaint::CommandLineAnswer answer = cellpaint::answer_command_line(arguments, root);
        if (answer.done) {
            std::fputs(answer.err.c_str(), stderr);
            std::fputs(answer.out.c_str(), stdout);
            // Help or a version that went nowhere is a failure worth its status.
            if (std::fflush(stdout) != 0) {
                std::perror("cellpaint: cannot write to standard output");
                return 1;
            }
            return answer.status;
        }
        const cellpaint::Options& options = answer.options;
        // A logout or a kill ends the program through its host, which keeps unsaved work
        // first; the commands answered above end as any command does.
        if (!cellpaint::catch_termination_signals())
            std::fputs("cellpaint: termination signals will end the program without keeping "
                       "unsaved changes\n",
                       stderr);
        cellpaint::StartChoices choices;
        choices.recover = options.recover;
        choices.recovery_places = recovery_places();
        auto host = cellpaint::SdlHost::open({options.scale, options.fullscreen});
        if (!host) return 1;
        const cellpaint::IconImage icon = cellpaint::icon_image();
        host->set_icon(icon.side, icon.indices, icon.palette);
        return cellpaint::run_program(*host, options.picture_words, root, choices);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "cellpaint: %s\n", error.what());
    } catch (...) {
        std::fputs("cellpaint: unexpected failure\n", stderr);
    }
    return 1;
}
