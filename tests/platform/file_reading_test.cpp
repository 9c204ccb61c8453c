/*
 * Checks what comes back from reading the start of a file under a byte limit: the bytes, the
 * outcome and the flag for a missing file. Each test sets up a Tree, reads from it and examines
 * the FileStart. Cases that may depend on permissions run in a child process, which hands the
 * error back as its exit code.
 */
#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "support/file_tree.h"

namespace cellpaint {
namespace {

using testing::Bytes;
using testing::ChildEnd;
using testing::in_child;
using testing::old_bytes;
using testing::pattern;
using testing::Tree;

TEST(FileReading, MissingFileIsReportedAndNotCreated) {
    const Tree tree;
    tree.link("dangling", "gone.qpx");
    for (const std::string name : {"none.qpx", "gone/none.qpx", "dangling", ""}) {
        SCOPED_TRACE(name);
        const FileStart start = read_file_start(FileRoot::confined_to(tree.top()), name, 100);
        EXPECT_TRUE(start.missing);
        // A missing file is a failed outcome too, so a caller must look at missing to tell it from
        // other errors.
        EXPECT_FALSE(start.outcome);
        EXPECT_TRUE(start.bytes.empty());
        // Only the link may be there: opening through it must not create gone.qpx.
        EXPECT_EQ(tree.entries(), std::set<std::string>{"dangling"});
    }
}

// Refused at once: a FIFO without a writer or a device would otherwise wait or be read.
TEST(FileReading, OnlyRegularFilesAreRead) {
    const Tree tree;
    tree.directory("sub");
    ASSERT_EQ(::mkfifo((tree / "pipe").c_str(), 0644), 0);
    tree.link("to-pipe", "pipe");
    // Mode 0000 does not stop root, so this row needs the unprivileged child.
    tree.put("locked.qpx", old_bytes, 0000);
    tree.hand_to_nobody();
    struct Case {
        std::string name;
        bool unprivileged;
        int error;
    };
    const Case cases[] = {
        {tree / "sub", false, EISDIR},       {tree / "pipe", false, ENXIO},
        {tree / "to-pipe", false, ENXIO},    {"/dev/zero", false, ENXIO},
        {tree / "locked.qpx", true, EACCES},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        const ChildEnd end = in_child(
            [&] {
                const FileStart start =
                    read_file_start(FileRoot::working_directory(), row.name, 100);
                // 200 marks a wrong kind of result and matches no error expected in the table.
                return start.missing || !start.bytes.empty() ? 200 : start.outcome.error;
            },
            {.unprivileged = row.unprivileged});
        EXPECT_EQ(end.code, row.error);
    }
}

// A generous limit costs nothing: the bytes hold the file and one page more, at most.
TEST(FileReading, TakesTheFileSizeAndOnePage) {
    const Tree tree;
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    constexpr std::size_t limit = 64u << 20;
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, page, std::size_t{3} << 20}) {
        SCOPED_TRACE(size);
        tree.put("pic.qpx", pattern(size, 5));
        const FileStart start =
            read_file_start(FileRoot::confined_to(tree.top()), "pic.qpx", limit);
        EXPECT_EQ(start.bytes, pattern(size, 5));
        // Capacity is what the memory costs: with 4096-byte pages, a one-byte file may take 4097
        // bytes, not the 64 MiB of the limit.
        EXPECT_LE(start.bytes.capacity(), size + page);
    }
}

TEST(FileReading, ReadsUpToTheLimit) {
    const Tree tree;
    const Bytes content = pattern(100, 3);
    tree.put("pic.qpx", content);
    // A limit of 0 succeeds with no bytes, 10 gives the first ten, and 100 and 1000 both give the
    // whole file.
    for (const std::size_t limit : {0u, 10u, 100u, 1000u}) {
        SCOPED_TRACE(limit);
        const FileStart start =
            read_file_start(FileRoot::confined_to(tree.top()), "pic.qpx", limit);
        EXPECT_TRUE(start.outcome);
        EXPECT_EQ(start.bytes,
                  Bytes(content.begin(), content.begin() + std::min<std::size_t>(limit, 100)));
    }
}

} // namespace
} // namespace cellpaint
