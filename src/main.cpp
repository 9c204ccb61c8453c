#include <csignal>
#include <cstdio>
#include <exception>
#include <vector>

#include "cli/command_line.h"
#include "editor/startup.h"
#include "host/sdl/sdl_host.h"

int main(int argc, char** argv) {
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
        auto host = cellpaint::SdlHost::open({options.scale, options.fullscreen});
        if (!host) return 1;
        return cellpaint::run_program(*host, options.picture_words, root, {options.recover});
    } catch (const std::exception& error) {
        std::fprintf(stderr, "cellpaint: %s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "cellpaint: unexpected failure\n");
    }
    return 1;
}
