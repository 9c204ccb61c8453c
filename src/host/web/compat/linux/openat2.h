#pragma once

// The page's file system has no confined resolution: the page runs on the working directory
// only, and a confined root's open fails with ENOSYS, as on a kernel without openat2.

#include <cstdint>

struct open_how {
    std::uint64_t flags;
    std::uint64_t mode;
    std::uint64_t resolve;
};

#define RESOLVE_NO_MAGICLINKS 0x02
#define RESOLVE_IN_ROOT 0x10
#ifndef SYS_openat2
#define SYS_openat2 437
#endif

#include <cerrno>

// No such call here: a confined root cannot be opened, so nothing reaches outside it.
inline long syscall(long, ...) {
    errno = ENOSYS;
    return -1;
}
