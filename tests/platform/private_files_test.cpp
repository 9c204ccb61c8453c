/*
 * Exercises PrivateFolder, which opens a folder, judges its owner and permissions, and then lists,
 * reads and writes files through that opened folder. Problems come back as refusal texts, where an
 * empty text means success. A refusal of the folder carries over to the writes made through it,
 * while a single file can be refused inside an accepted folder. The tests build real folders and
 * files with chosen modes and compare the texts exactly.
 */
#include "platform/private_files.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "support/file_tree.h"

namespace cellpaint {
namespace {

using testing::Bytes;
using testing::Tree;
namespace fs = std::filesystem;

// The mask keeps the sticky bit as well as the permissions, so a folder of mode 01777 compares
// equal to its case.
mode_t mode_of(const Tree& tree, const std::string& name) {
    return tree.info(name).st_mode & 07777;
}

TEST(PrivateFolders, OnlyTheUsersOwnAreTaken) {
    struct Case {
        mode_t mode;
        std::string refusal;
    };
    // Write permission for group or others is what refuses a folder. Reading by others (0755) is
    // accepted, and the sticky bit does not make 01777 acceptable.
    const Case cases[] = {
        {0700, ""},
        {0755, ""},
        {0500, ""},
        {0777, "group or others may write it"},
        {01777, "group or others may write it"},
        {0720, "group or others may write it"},
        {0702, "group or others may write it"},
    };
    for (const Case& c : cases) {
        // The trace prints the mode in decimal, so 0700 shows as 448.
        SCOPED_TRACE(std::to_string(c.mode));
        Tree tree;
        tree.directory("state", c.mode);
        // Asking to make a folder that exists must neither change its mode nor get round the
        // refusal.
        for (const bool make : {false, true}) {
            const PrivateFolder folder = PrivateFolder::open(tree / "state", make);
            EXPECT_EQ(folder.refusal(), c.refusal);
            EXPECT_FALSE(folder.missing());
            EXPECT_EQ(mode_of(tree, "state"), c.mode) << "an existing folder stays as it is";
            const PrivateFolder::Written file = folder.write_new_file("a", ".qpx", Bytes{1});
            if (c.refusal.empty()) {
                // Only root may write into a folder without write permission.
                if ((c.mode & 0200) != 0 || ::geteuid() == 0) {
                    EXPECT_EQ(file.refusal, "");
                }
            } else {
                EXPECT_EQ(file.refusal, c.refusal);
            }
            // The name comes from the write, because the second pass finds "a.qpx" taken and gets
            // a numbered one. Where the write was refused, the read must be refused too.
            EXPECT_EQ(folder.read_file(file.name, 10).refusal.empty(), file.refusal.empty());
        }
    }
}

// One folder is foreign as a whole, the other is the user's own but holds a foreign file. Both
// levels have to check the owner, whatever the mode says.
TEST(PrivateFolders, AnotherUsersFolderOrFileIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
    Tree tree;
    tree.directory("theirs", 0700);
    tree.directory("mine", 0700);
    tree.put("mine/given", {1});
    for (const char* name : {"theirs", "mine/given"})
        ASSERT_EQ(::chown((tree / name).c_str(), testing::nobody, testing::nobody), 0);
    EXPECT_EQ(PrivateFolder::open(tree / "theirs", true).refusal(), "another user owns it");
    const PrivateFolder mine = PrivateFolder::open(tree / "mine", false);
    // A refused file is still listed, with its reason, rather than left out.
    ASSERT_EQ(mine.files().size(), 1u);
    EXPECT_EQ(mine.files()[0].refusal, "another user owns it");
    EXPECT_EQ(mine.read_file("given", 10).refusal, "another user owns it");
}

TEST(PrivateFolders, AreMadeWhereMissingAndSayWhyNot) {
    Tree tree;
    tree.put("file", {1, 2, 3});
    const PrivateFolder made = PrivateFolder::open(tree / "state/deep/cellpaint", true);
    EXPECT_EQ(made.refusal(), "");
    // The folders made on the way get the same private mode as the last one.
    for (const char* name : {"state", "state/deep", "state/deep/cellpaint"})
        EXPECT_EQ(mode_of(tree, name), 0700u) << name;

    struct Case {
        std::string path;
        bool make;
        std::string refusal;
        bool missing;
    };
    // missing() tells a folder that is not there from one that is blocked. The refusal names the
    // component in the way, so file/cellpaint reports file. An empty path counts as missing even
    // when making is allowed.
    const Case cases[] = {
        {tree / "absent", false, "no such directory", true},
        {"", true, "no such directory", true},
        {tree / "file", true, tree / "file is not a directory", false},
        {tree / "file/cellpaint", true, tree / "file is not a directory", false},
        {tree / "file/cellpaint", false, tree / "file is not a directory", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + (c.make ? ", made" : ""));
        const PrivateFolder folder = PrivateFolder::open(c.path, c.make);
        EXPECT_EQ(folder.refusal(), c.refusal);
        EXPECT_EQ(folder.missing(), c.missing);
        EXPECT_EQ(folder.write_new_file("a", ".qpx", Bytes{1}).refusal, c.refusal);
        EXPECT_EQ(folder.files().size(), 0u);
    }
    // Opening without make must not create the folder, nor may the write attempted through it.
    EXPECT_FALSE(fs::exists(tree / "absent"));
}

TEST(PrivateFolders, FilesOthersMayHaveChangedAreRefused) {
    Tree tree;
    tree.directory("state", 0700);
    const std::map<std::string, std::pair<mode_t, std::string>> files = {
        {"mine", {0600, ""}},
        {"readable", {0644, ""}},
        {"read-only", {0400, ""}},
        {"group-writable", {0660, "group or others may write it"}},
        {"world-writable", {0606, "group or others may write it"}},
    };
    const Bytes bytes = {9, 8, 7, 6, 5};
    for (const auto& [name, file] : files)
        tree.put("state/" + name, bytes, file.first);
    // Neither the folder nor the link appears in the expected listing, yet reading them by name
    // below gives a reason of its own.
    fs::create_directory(tree / "state/folder");
    fs::create_symlink(tree / "state/mine", tree / "state/link");

    const PrivateFolder folder = PrivateFolder::open(tree / "state", false);
    ASSERT_EQ(folder.refusal(), "");
    std::map<std::string, std::string> listed;
    for (const PrivateFolder::Entry& entry : folder.files())
        listed[entry.file.name] = entry.refusal;
    std::map<std::string, std::string> want;
    for (const auto& [name, file] : files)
        want[name] = file.second;
    EXPECT_EQ(listed, want) << "regular files only, no link followed";

    for (const auto& [name, refusal] : want) {
        SCOPED_TRACE(name);
        const PrivateFolder::Read read = folder.read_file(name, 100);
        EXPECT_EQ(read.refusal, refusal);
        // A refused read hands back no bytes at all.
        EXPECT_EQ(read.bytes, refusal.empty() ? bytes : Bytes{});
    }
    EXPECT_EQ(folder.read_file("mine", 3).bytes, (Bytes{9, 8, 7})) << "up to the limit";
    // The link is refused for being a link, although its target, mine, can be read directly.
    EXPECT_EQ(folder.read_file("link", 100).refusal, "is a symbolic link");
    EXPECT_EQ(folder.read_file("folder", 100).refusal, "not a regular file");
    // A missing file gets the same text as a missing directory.
    EXPECT_EQ(folder.read_file("none", 100).refusal, "no such directory");
}

TEST(PrivateFolders, NewFilesAreTheUsersAloneAndNeverReplaceOne) {
    Tree tree;
    tree.directory("state", 0700);
    tree.put("state/a.qpx", {1});
    const PrivateFolder folder = PrivateFolder::open(tree / "state", false);
    const Bytes bytes = {4, 5, 6};
    const PrivateFolder::Written second = folder.write_new_file("a", ".qpx", bytes);
    const PrivateFolder::Written third = folder.write_new_file("a", ".qpx", bytes);
    EXPECT_EQ(second.name, "a-2.qpx");
    EXPECT_EQ(third.name, "a-3.qpx");
    EXPECT_EQ(folder.read_file("a.qpx", 10).bytes, Bytes{1});
    EXPECT_EQ(folder.read_file("a-3.qpx", 10).bytes, bytes);
    EXPECT_EQ(mode_of(tree, "state/a-2.qpx"), 0600u);
}

TEST(PrivateFolders, TheFolderCheckedIsTheOneUsed) {
    // A folder put in the checked one's place afterwards is never written or read.
    Tree tree;
    // The folder is swapped after it was opened: the checked one moves away and a world-writable
    // one takes its path. Looking the path up again would find the kept file holding 2, so reading
    // 1 shows that the opened folder itself is used.
    tree.directory("state", 0700);
    tree.put("state/kept", {1});
    const PrivateFolder folder = PrivateFolder::open(tree / "state", false);
    ASSERT_EQ(folder.refusal(), "");
    fs::rename(tree / "state", tree / "moved");
    tree.directory("state", 0777);
    tree.put("state/kept", {2}, 0666);
    const PrivateFolder::Written file = folder.write_new_file("new", ".qpx", Bytes{3});
    EXPECT_EQ(file.refusal, "");
    EXPECT_TRUE(fs::exists(tree / "moved/new.qpx"));
    EXPECT_FALSE(fs::exists(tree / "state/new.qpx"));
    EXPECT_EQ(folder.read_file("kept", 10).bytes, Bytes{1});
    // The moved folder holds kept and new.qpx, while the one now at the old path has just kept, so
    // the count shows which was listed.
    ASSERT_EQ(folder.files().size(), 2u);
}

} // namespace
} // namespace cellpaint
