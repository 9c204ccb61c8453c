#include "host/sdl/termination_signals.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <initializer_list>
#include <unistd.h>

namespace cellpaint {

namespace {

int pipe_ends[2] = {-1, -1};
bool signalled = false;

void note_signal(int) {
    const int saved = errno;
    const char byte = 1;
    // A full pipe already holds a byte that tells the same.
    [[maybe_unused]] const ssize_t written = ::write(pipe_ends[1], &byte, 1);
    errno = saved;
}

} // namespace

bool catch_termination_signals() {
    if (pipe_ends[0] >= 0) return true;
    if (::pipe2(pipe_ends, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    struct sigaction action {};
    action.sa_handler = note_signal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls go on, so no read or write of the program fails on the way.
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGHUP, SIGINT})
        if (::sigaction(signal, &action, nullptr) != 0) return false;
    return true;
}

bool termination_signalled() {
    if (signalled || pipe_ends[0] < 0) return signalled;
    char bytes[16];
    while (::read(pipe_ends[0], bytes, sizeof bytes) > 0)
        signalled = true;
    return signalled;
}

} // namespace cellpaint
