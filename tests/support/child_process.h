#pragma once

// Runs part of a test in a child process, so that a file size limit, another user, a signal or
// a failure hook cannot reach the test program. A hang ends the child rather than the run.

#include <csignal>
#include <functional>
#include <grp.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace cellpaint::testing {

constexpr uid_t nobody = 65534;

struct ChildLimits {
    bool unprivileged = false; // as the user nobody, where the tests run as root
    rlim_t file_size = RLIM_INFINITY;
};

struct ChildEnd {
    int code = -1;  // the action's result when it returned
    int signal = 0; // else the signal that ended it
};

inline pid_t start_child(const std::function<int()>& action, ChildLimits limits) {
    const pid_t child = ::fork();
    if (child != 0) return child;
    ::alarm(30);
    if (limits.file_size != RLIM_INFINITY) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{limits.file_size, limits.file_size};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(250);
    }
    if (limits.unprivileged && ::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setresgid(nobody, nobody, nobody) != 0 ||
         ::setresuid(nobody, nobody, nobody) != 0))
        ::_exit(251);
    ::_exit(action());
}

inline ChildEnd wait_child(pid_t child) {
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFEXITED(status)) return {WEXITSTATUS(status), 0};
    return {-1, WTERMSIG(status)};
}

// The child's exit code from `action`, or the signal that ended it.
inline ChildEnd in_child(const std::function<int()>& action, ChildLimits limits = {}) {
    return wait_child(start_child(action, limits));
}

// What `action` returned in the child, or why the child gave none.
inline std::string in_child(const std::function<std::string()>& action, ChildLimits limits = {}) {
    int channel[2];
    if (::pipe(channel) != 0) return "no pipe";
    const pid_t child = start_child(
        [&] {
            ::close(channel[0]);
            const std::string report = action();
            const bool sent = ::write(channel[1], report.data(), report.size()) ==
                              static_cast<ssize_t>(report.size());
            return sent ? 0 : 252;
        },
        limits);
    ::close(channel[1]);
    std::string report;
    char buffer[4096];
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        report.append(buffer, static_cast<std::size_t>(n));
    ::close(channel[0]);
    const ChildEnd end = wait_child(child);
    if (end.signal != 0) return "child ended by signal " + std::to_string(end.signal);
    if (end.code != 0) return "child ended with " + std::to_string(end.code);
    return report;
}

} // namespace cellpaint::testing
