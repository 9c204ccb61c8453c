#pragma once

// What the page's C++ library lacks of C++20 and of Linux, forced into every file of the web
// build only. The desktop build never sees it.

#include <cstring>
#include <type_traits>
#include <version>

#if !defined(__cpp_lib_bit_cast)
namespace std {
template <class To, class From>
requires(sizeof(To) == sizeof(From) && is_trivially_copyable_v<To> &&
         is_trivially_copyable_v<From>) constexpr To bit_cast(const From& from) noexcept {
    return __builtin_bit_cast(To, from);
}
} // namespace std
#endif

#if defined(__EMSCRIPTEN__)
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

// No hard links and no renameat2 here. The page runs one thread and nothing else writes its
// folder, so looking first cannot race.
#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE 1
inline int renameat2(int from_directory, const char* from, int to_directory, const char* to,
                     unsigned flags) {
    struct stat info;
    if ((flags & RENAME_NOREPLACE) != 0 &&
        ::fstatat(to_directory, to, &info, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::renameat(from_directory, from, to_directory, to);
}
#endif
#endif
