#include "cli/standard_streams.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "support/child_process.h"

namespace cellpaint::testing {
namespace {

// What descriptor `fd` is now: "null" for /dev/null, opened as a standard stream of its number
// is, "same" for the file it was before, "other" or "closed" otherwise.
std::string what_is(int fd, const struct stat& before) {
    struct stat now {};
    struct stat null {};
    if (::fstat(fd, &now) != 0) return "closed";
    if (now.st_dev == before.st_dev && now.st_ino == before.st_ino) return "same";
    const int mode = ::fcntl(fd, F_GETFL) & O_ACCMODE;
    const bool usable = fd == 0 ? mode == O_RDONLY || mode == O_RDWR : mode != O_RDONLY;
    if (::stat("/dev/null", &null) == 0 && S_ISCHR(now.st_mode) && now.st_rdev == null.st_rdev &&
        usable)
        return "null";
    return "other";
}

TEST(StandardStreams, TheClosedOnesGoToDevNullAndTheOpenOnesStay) {
    struct Case {
        std::vector<int> closed;
        std::string want;
    };
    const Case cases[] = {
        {{}, "same same same"},     {{0}, "null same same"},       {{2}, "same same null"},
        {{1, 2}, "same null null"}, {{0, 1, 2}, "null null null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want);
        const std::string report = in_child([&c] {
            // Each stream on a pipe of its own, so that "same" tells them from /dev/null.
            struct stat before[3] = {};
            for (int fd = 0; fd <= 2; ++fd) {
                int ends[2];
                if (::pipe(ends) != 0 || ::dup2(ends[fd == 0 ? 0 : 1], fd) != fd)
                    return std::string("no pipe");
                ::fstat(fd, &before[fd]);
            }
            for (const int fd : c.closed)
                ::close(fd);
            if (!open_closed_standard_streams()) return std::string("failed");
            std::string said;
            for (int fd = 0; fd <= 2; ++fd)
                said += (fd == 0 ? "" : " ") + what_is(fd, before[fd]);
            // The next file opened takes a number above them.
            const int next = ::open("/dev/null", O_RDONLY);
            if (next <= 2) said += " next " + std::to_string(next);
            return said;
        });
        EXPECT_EQ(report, c.want);
    }
}

} // namespace
} // namespace cellpaint::testing
