/*
 * Checks which leftover temporary files a save deletes: for each row of a table it builds a fresh
 * tree, ages one leftover in it, saves over the target through a FileRoot and compares the names
 * that remain. The leftover must have its age and owner before the save, since that call decides
 * what goes. Name, age, kind, owner and the outcome of the save all count.
 */
#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "support/file_tree.h"

namespace cellpaint {
namespace {

using testing::new_bytes;
using testing::nobody;
using testing::old_bytes;
using testing::Tree;
using testing::write;

// A save cut off by a kill leaves its temporary file; the next successful save of the same
// picture removes it, and nothing else.
TEST(TemporaryFiles, ASuccessfulSaveRemovesItsOwnStaleOnes) {
    enum class Kind { file, directory, link };
    struct Case {
        const char* what;
        std::string target;
        std::string leftover;
        int minutes_old;
        Kind kind = Kind::file;
        bool of_another_user = false;
        bool save_fails = false;
        bool removed = false;
    };
    const std::string long_name = std::string(250, 'n') + ".qpx";
    // Rows that expect the leftover to stay differ from the first in one respect; 9 against 11
    // minutes puts the age limit between them. The long target has 254 characters, so its leftover
    // keeps 247: with the leading dot and the seven-character ending that makes 255, the usual
    // limit for a file name.
    const Case cases[] = {
        {"stale", "pic.qpx", ".pic.qpx.Ab3dE9", 11, Kind::file, false, false, true},
        {"stale, beside a long name", long_name, "." + long_name.substr(0, 247) + ".zZ09aA", 11,
         Kind::file, false, false, true},
        {"young", "pic.qpx", ".pic.qpx.Ab3dE9", 9},
        {"another picture's", "pic.qpx", ".other.qpx.Ab3dE9", 11},
        {"a random part too short", "pic.qpx", ".pic.qpx.Ab3dE", 11},
        {"a random part too long", "pic.qpx", ".pic.qpx.Ab3dE9x", 11},
        {"a random part of other characters", "pic.qpx", ".pic.qpx.Ab-dE9", 11},
        {"not hidden", "pic.qpx", "pic.qpx.Ab3dE9", 11},
        {"a directory", "pic.qpx", ".pic.qpx.Ab3dE9", 11, Kind::directory},
        {"a symbolic link", "pic.qpx", ".pic.qpx.Ab3dE9", 11, Kind::link},
        {"another user's", "pic.qpx", ".pic.qpx.Ab3dE9", 11, Kind::file, true},
        {"after a failed save", "pic.qpx", ".pic.qpx.Ab3dE9", 11, Kind::file, false, true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        // Giving a file to another owner takes root.
        if (row.of_another_user && ::geteuid() != 0) continue;
        const Tree tree;
        tree.put(row.target, old_bytes);
        switch (row.kind) {
        case Kind::file:
            tree.put(row.leftover, old_bytes);
            break;
        case Kind::directory:
            tree.directory(row.leftover);
            break;
        case Kind::link:
            tree.link(row.leftover, row.target);
            break;
        }
        if (row.of_another_user) ::lchown((tree / row.leftover).c_str(), nobody, nobody);
        timespec times[2] = {};
        ::clock_gettime(CLOCK_REALTIME, &times[0]);
        times[0].tv_sec -= row.minutes_old * 60;
        times[1] = times[0];
        // Ages the leftover itself; following a link would age the picture instead.
        ASSERT_EQ(::utimensat(AT_FDCWD, (tree / row.leftover).c_str(), times, AT_SYMLINK_NOFOLLOW),
                  0);
        FileRoot root = FileRoot::confined_to(tree.top());
        if (row.save_fails) root = root.with_before_replace([] { return EIO; });

        EXPECT_EQ(write(root, row.target, new_bytes).error, row.save_fails ? EIO : 0);
        // Comparing whole sets also catches a temporary file that this save left behind, even a
        // failed one.
        std::set<std::string> want{row.target};
        if (!row.removed) want.insert(row.leftover);
        EXPECT_EQ(tree.entries(), want);
    }
}

} // namespace
} // namespace cellpaint
