/*
 * Checks that write_new_file picks a free name without touching what exists, and that a failed
 * write leaves nothing behind.
 */
#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>
#include <string>
#include <sys/stat.h>

#include "support/file_tree.h"

namespace cellpaint {
namespace {

using testing::ChildEnd;
using testing::in_child;
using testing::new_bytes;
using testing::old_bytes;
using testing::Tree;

TEST(NewFiles, NeverReplaceAFileAndTakeTheNextNumber) {
    Tree tree;
    tree.put("shot.png", old_bytes);
    tree.put("shot-2.png", old_bytes);
    // With shot.png and shot-2.png taken, the numbering goes on to shot-3.png.
    const NewFile first = write_new_file(tree.top().string(), "shot", ".png", new_bytes, 0600);
    ASSERT_TRUE(first.outcome) << first.outcome.reason();
    EXPECT_EQ(first.path, tree / "shot-3.png");
    EXPECT_EQ(tree.get("shot-3.png"), new_bytes);
    EXPECT_EQ(tree.info("shot-3.png").st_mode & 0777, 0600u);
    EXPECT_EQ(tree.get("shot.png"), old_bytes);
    EXPECT_EQ(tree.get("shot-2.png"), old_bytes);
    // A dangling symbolic link takes its name too: writing through it could land anywhere.
    tree.link("dangling.qpx", "elsewhere.qpx");
    const NewFile second = write_new_file(tree.top().string(), "dangling", ".qpx", new_bytes);
    EXPECT_EQ(second.path, tree / "dangling-2.qpx");
    // The full listing also shows that elsewhere.qpx, the link's target, was not created.
    EXPECT_EQ(tree.entries(), (std::set<std::string>{"shot.png", "shot-2.png", "shot-3.png",
                                                     "dangling.qpx", "dangling-2.qpx"}));
}

TEST(NewFiles, AFailedWriteLeavesNoFile) {
    Tree tree;
    EXPECT_EQ(write_new_file(tree / "missing", "a", ".qpx", new_bytes).outcome.error, ENOENT);
    // The file size limit is set in a child process so that it cannot affect the other tests. The
    // lambda's error number comes back as the child's exit code. The limit lies below the size of
    // old_bytes, so the write fails after the name was chosen, and the empty listing proves that
    // no partial file remains.
    const ChildEnd end = in_child(
        [&] { return write_new_file(tree.top().string(), "big", ".qpx", old_bytes).outcome.error; },
        {.file_size = 100});
    EXPECT_EQ(end.code, EFBIG);
    EXPECT_EQ(tree.entries(), std::set<std::string>{});
}

} // namespace
} // namespace cellpaint
