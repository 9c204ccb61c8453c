/*
 * Checks that missing private directories are created, that the state directory is picked from two
 * settings, and that a time turns into a local timestamp. The settings are passed in as plain
 * arguments, while the time zone comes from the process environment, so the last test changes TZ
 * and puts it back.
 */
#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "support/file_tree.h"

namespace cellpaint {
namespace {

using testing::old_bytes;
using testing::Tree;

TEST(Directories, PrivateDirectoriesAreMadeAsNeeded) {
    Tree tree;
    // Wider than 0700, so a stray chmod of an existing directory would show.
    tree.directory("shared", 0755);
    ASSERT_TRUE(make_private_directories(tree / "shared/state/cellpaint"));
    EXPECT_EQ(tree.info("shared").st_mode & 0777, 0755u) << "an existing one stays as it was";
    EXPECT_EQ(tree.info("shared/state").st_mode & 0777, 0700u);
    EXPECT_EQ(tree.info("shared/state/cellpaint").st_mode & 0777, 0700u);
    EXPECT_TRUE(make_private_directories(tree / "shared/state/cellpaint/"))
        << "again: nothing to do";
    tree.put("file", old_bytes);
    EXPECT_EQ(make_private_directories(tree / "file/cellpaint").error, ENOTDIR);
    EXPECT_EQ(make_private_directories(tree / "file").error, ENOTDIR);
}

TEST(Directories, StateDirectoryFollowsTheSettings) {
    struct Case {
        const char* state_home;
        const char* home;
        std::string want;
    };
    // An unset, empty or relative state_home falls back to home; with no absolute path in either,
    // the result is empty.
    const std::vector<Case> cases = {
        {"/state", "/home/u", "/state/cellpaint"},
        {nullptr, "/home/u", "/home/u/.local/state/cellpaint"},
        {"", "/home/u", "/home/u/.local/state/cellpaint"},
        {"relative/state", "/home/u", "/home/u/.local/state/cellpaint"},
        {nullptr, nullptr, ""},
        {nullptr, "relative", ""},
        {"/state", nullptr, "/state/cellpaint"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(state_directory(c.state_home, c.home), c.want)
            << (c.state_home ? c.state_home : "(unset)") << ", " << (c.home ? c.home : "(unset)");
}

TEST(Directories, TimeStampsAreLocalTime) {
    // Copied, because setenv may invalidate the pointer getenv returned; had tells an unset TZ
    // from an empty one.
    const std::string saved = std::getenv("TZ") ? std::getenv("TZ") : "";
    const bool had = std::getenv("TZ") != nullptr;
    ::setenv("TZ", "UTC0", 1);
    ::tzset();
    EXPECT_EQ(local_timestamp(0), "19700101-000000");
    EXPECT_EQ(local_timestamp(1735787045), "20250102-030405");
    ::setenv("TZ", "XYZ-2", 1); // two hours east
    ::tzset();
    // POSIX counts offsets west of Greenwich, so XYZ-2 turns 03:04:05 UTC into 05:04:05.
    EXPECT_EQ(local_timestamp(1735787045), "20250102-050405");
    if (had)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

} // namespace
} // namespace cellpaint
