/*
 * Checks that a confined file root resolves absolute, dotted and linked names to files below
 * itself, for reading and for writing. Each row builds its tree anew with a decoy file outside the
 * root, reads and writes through the name, and compares everything outside with a snapshot taken
 * before. A second test bounds the texts given for error numbers.
 */
#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "support/file_tree.h"

namespace cellpaint {
namespace {

using testing::Bytes;
using testing::ChildEnd;
using testing::in_child;
using testing::joined;
using testing::new_bytes;
using testing::old_bytes;
using testing::Tree;
using testing::write;
namespace fs = std::filesystem;

// Whatever a name says, a confined run reaches only files under its root; as root too.
TEST(Confinement, EveryNameStaysInsideTheRoot) {
    const Tree tree;
    const std::string top = tree.top().string();
    const std::string inside = "a/b/root";
    // With a top of /tmp/t the leading slash is dropped, giving tmp/t/outside.qpx, a path that can
    // be appended to the root.
    const std::string mirror = top.substr(1) + "/outside.qpx"; // the outside file's name, inside
    struct Case {
        std::string name;
        std::string reaches; // below the root
        bool unprivileged;   // where a fault would damage the machine
    };
    const Case cases[] = {
        {"/etc/passwd", "etc/passwd", true},
        {"top/etc/passwd", "etc/passwd", true},
        {"../../x.qpx", "x.qpx", false},
        {"up/x.qpx", "x.qpx", false},
        {top + "/outside.qpx", mirror, false},
        {"top" + top + "/outside.qpx", mirror, false},
        {"out", mirror, false},
        {"escape", "outside.qpx", false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        tree.put("outside.qpx", Bytes{'o', 'u', 't'});
        tree.put(inside + "/" + row.reaches, old_bytes);
        tree.link(inside + "/up", "..");
        tree.link(inside + "/top", "/");
        tree.link(inside + "/out", top + "/outside.qpx");
        // The root lies three levels below the top, so without confinement this link names the
        // real outside.qpx; confined, the climb stops at the root.
        tree.link(inside + "/escape", "../../../outside.qpx");
        tree.hand_to_nobody();
        // Taken once the tree is complete and before the write, leaving out the root's own
        // content, so a later difference means a stray write.
        const auto outside = tree.snapshot(inside);
        std::ifstream passwd_stream("/etc/passwd", std::ios::binary);
        const std::string passwd(std::istreambuf_iterator<char>(passwd_stream), {});
        const FileRoot root = FileRoot::confined_to(tree / inside);

        EXPECT_EQ(read_file_start(root, row.name, 1000).bytes, old_bytes);
        const ChildEnd end = in_child([&] { return write(root, row.name, new_bytes).error; },
                                      {.unprivileged = row.unprivileged});
        EXPECT_EQ(end.code, 0) << FileOutcome{end.code}.reason();
        EXPECT_EQ(tree.get(inside + "/" + row.reaches), joined(new_bytes, old_bytes));
        EXPECT_EQ(tree.snapshot(inside), outside);
        std::ifstream after_stream("/etc/passwd", std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(after_stream), {}), passwd);
        // The links must be gone before the next row makes them again.
        fs::remove_all(tree / "a");
    }
}

TEST(FileOutcome, ReasonsAreShortAndLowerCase) {
    // The range starts at 0, so success needs a text too.
    for (int error = 0; error < 140; ++error) {
        const std::string reason = FileOutcome{error}.reason();
        EXPECT_FALSE(reason.empty()) << error;
        EXPECT_LT(reason.size(), 25u) << error << ": " << reason;
        EXPECT_FALSE(reason[0] >= 'A' && reason[0] <= 'Z') << error << ": " << reason;
    }
    EXPECT_EQ(FileOutcome{EACCES}.reason(), "permission denied");
    EXPECT_EQ(FileOutcome{ENOSPC}.reason(), "no space left");
}

} // namespace
} // namespace cellpaint
