/*
 * Checks how a file is written over an old one, or created, without ever losing the old content on
 * failure. Normally a new file takes the old one's place; where the directory does not allow that,
 * the old file is written in place, which the tests recognise by its unchanged inode. Most tests
 * are tables whose rows set up a Tree, write into it and compare content, names and metadata. Rows
 * that depend on permissions write from an unprivileged child, since root would pass the checks,
 * and the child returns the error as its exit code.
 */
#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "support/file_tree.h"

namespace cellpaint {
namespace {

using testing::Bytes;
using testing::ChildEnd;
using testing::ChildLimits;
using testing::in_child;
using testing::joined;
using testing::new_bytes;
using testing::nobody;
using testing::old_bytes;
using testing::pattern;
using testing::Tree;
using testing::write;
namespace fs = std::filesystem;

TEST(FileWriting, ReplacesTheTargetByteForByte) {
    // The umask can only be read by setting it, so the next call puts it straight back. A umask of
    // 022 makes the expected mode of a new file 0644.
    const mode_t umask_now = ::umask(022);
    ::umask(umask_now);
    struct Case {
        const char* what;
        std::function<void(const Tree&)> setup;
        std::string name;
        // Expected content by path, read through links.
        std::map<std::string, Bytes> files;
        // The exact names at the top of the tree, so a temporary file left behind fails the row.
        std::set<std::string> entries;
        std::function<void(const Tree&)> check;
    };
    // joined stands for the new bytes followed by whatever the old file held beyond their length.
    // The ten-byte file is shorter than the new bytes, so nothing of it remains.
    const Case cases[] = {
        {"new file",
         [](const Tree&) {},
         "pic.qpx",
         {{"pic.qpx", new_bytes}},
         {"pic.qpx"},
         [&](const Tree& tree) {
             EXPECT_EQ(tree.info("pic.qpx").st_mode & 07777, 0666 & ~umask_now);
         }},
        {"over a longer file",
         [](const Tree& tree) { tree.put("pic.qpx", old_bytes); },
         "pic.qpx",
         {{"pic.qpx", joined(new_bytes, old_bytes)}},
         {"pic.qpx"},
         [](const Tree&) {}},
        {"over a shorter file",
         [](const Tree& tree) { tree.put("pic.qpx", Bytes(10, 0xEE)); },
         "pic.qpx",
         {{"pic.qpx", new_bytes}},
         {"pic.qpx"},
         [](const Tree&) {}},
        {"mode and owner kept",
         [](const Tree& tree) {
             tree.put("pic.qpx", old_bytes, 0640);
             // Only root can give a file away; for other users the row checks just the mode.
             if (::geteuid() == 0) ::chown((tree / "pic.qpx").c_str(), nobody, nobody);
         },
         "pic.qpx",
         {{"pic.qpx", joined(new_bytes, old_bytes)}},
         {"pic.qpx"},
         [](const Tree& tree) {
             const struct stat info = tree.info("pic.qpx");
             EXPECT_EQ(info.st_mode & 07777, 0640u);
             if (::geteuid() == 0) {
                 EXPECT_EQ(info.st_uid, nobody);
                 EXPECT_EQ(info.st_gid, nobody);
             }
         }},
        {"symbolic link chain followed, links kept",
         [](const Tree& tree) {
             tree.put("art/real.qpx", old_bytes);
             tree.directory("links");
             // A relative link is resolved from its own directory, so this one starts at links,
             // not at the top of the tree.
             tree.link("links/hop", "../art/real.qpx");
             tree.link("pic.qpx", "links/hop");
         },
         "pic.qpx",
         {{"art/real.qpx", joined(new_bytes, old_bytes)}},
         {"pic.qpx", "art", "links"},
         [](const Tree& tree) {
             EXPECT_EQ(fs::read_symlink(tree / "pic.qpx"), "links/hop");
             EXPECT_EQ(fs::read_symlink(tree / "links/hop"), "../art/real.qpx");
             // The check of the top level cannot see into art, where a leftover beside the real
             // file would lie.
             EXPECT_EQ(tree.entries("art"), std::set<std::string>{"real.qpx"});
         }},
        {"dangling link creates its destination",
         [](const Tree& tree) { tree.link("pic.qpx", "real.qpx"); },
         "pic.qpx",
         {{"real.qpx", new_bytes}},
         {"pic.qpx", "real.qpx"},
         [](const Tree& tree) { EXPECT_TRUE(fs::is_symlink(tree / "pic.qpx")); }},
        {"hard link becomes a file of its own",
         [](const Tree& tree) {
             // Replacing puts a new inode under pic.qpx alone. The other name keeps the old inode
             // and bytes, and each link count drops from 2 to 1.
             tree.put("pic.qpx", old_bytes);
             fs::create_hard_link(tree / "pic.qpx", tree / "other.qpx");
         },
         "pic.qpx",
         {{"pic.qpx", joined(new_bytes, old_bytes)}, {"other.qpx", old_bytes}},
         {"pic.qpx", "other.qpx"},
         [](const Tree& tree) {
             EXPECT_EQ(tree.info("pic.qpx").st_nlink, 1u);
             EXPECT_EQ(tree.info("other.qpx").st_nlink, 1u);
         }},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        const Tree tree;
        row.setup(tree);
        const FileOutcome outcome = write(FileRoot::confined_to(tree.top()), row.name, new_bytes);
        EXPECT_TRUE(outcome) << outcome.reason();
        for (const auto& [name, bytes] : row.files)
            EXPECT_EQ(tree.get(name), bytes) << name;
        EXPECT_EQ(tree.entries(), row.entries);
        row.check(tree);
    }
}

// Where the file may be written but not replaced, it is written in place by the old rules.
TEST(FileWriting, FileThatMayNotBeReplacedIsWrittenInPlace) {
    struct Case {
        const char* what;
        mode_t directory_mode;
        bool file_of_another_user; // in a directory of that user
    };
    // Mode 0555 keeps new names out of the directory. The sticky one lets anyone add a file, but
    // only the owner of a file or of the directory, or root, may rename over it, so there the
    // attempt can fail as late as the rename.
    const Case cases[] = {
        {"read-only directory", 0555, false},
        {"another user's file in a sticky directory", 01777, true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        // Without root the files cannot be given to another user, so the row is skipped.
        if (row.file_of_another_user && ::geteuid() != 0) continue;
        const Tree tree;
        // Mode 0666 is what lets a user who does not own the file still write into it.
        tree.put("art/pic.qpx", old_bytes, 0666);
        tree.hand_to_nobody();
        // This comes after hand_to_nobody so that root ends up owning both. The child then owns
        // neither, and the sticky bit applies to it.
        if (row.file_of_another_user) {
            ::chown((tree / "art").c_str(), 0, 0);
            ::chown((tree / "art/pic.qpx").c_str(), 0, 0);
        }
        ::chmod((tree / "art").c_str(), row.directory_mode);
        const struct stat before = tree.info("art/pic.qpx");
        const std::string art = tree / "art";
        const ChildEnd end =
            in_child([&] { return write(FileRoot::confined_to(art), "pic.qpx", new_bytes).error; },
                     {.unprivileged = true});
        EXPECT_EQ(end.code, 0) << FileOutcome{end.code}.reason();
        EXPECT_EQ(tree.get("art/pic.qpx"), joined(new_bytes, old_bytes));
        // The same inode shows that the file was written in place; a replacement would have
        // brought a new one.
        EXPECT_EQ(tree.info("art/pic.qpx").st_ino, before.st_ino);
        EXPECT_EQ(tree.info("art/pic.qpx").st_uid, before.st_uid);
        EXPECT_EQ(tree.entries("art"), std::set<std::string>{"pic.qpx"});
    }
}

// Writing a whole new file: an existing one is cut to the new bytes, or left alone when
// refused, by the same safe replacement and by the write in place alike.
TEST(FileWriting, ExistingFileIsReplacedWholeOrRefusedAsAsked) {
    struct Case {
        const char* what;
        Existing existing;
        std::function<void(const Tree&)> setup;
        bool read_only_directory;
        int error;
        std::map<std::string, Bytes> files;
        std::set<std::string> entries;
    };
    // Mode 0640 is not what a new file would normally get, so the later comparison shows whether
    // the old mode was carried over.
    const auto longer = [](const Tree& tree) { tree.put("art/pic.png", old_bytes, 0640); };
    // The destination does not exist, so a refusing write has to count the link itself as an
    // existing file.
    const auto link = [](const Tree& tree) {
        tree.directory("art");
        tree.link("art/pic.png", "elsewhere.png");
    };
    // Unlike the tests with write, a replaced file must hold the new bytes alone, with no old
    // tail. The rows in place expect the same results as the others.
    const Case cases[] = {
        {"replaced",
         Existing::replace,
         longer,
         false,
         0,
         {{"art/pic.png", new_bytes}},
         {"pic.png"}},
        {"replaced in place",
         Existing::replace,
         longer,
         true,
         0,
         {{"art/pic.png", new_bytes}},
         {"pic.png"}},
        {"created where refused",
         Existing::refuse,
         [](const Tree& tree) { tree.directory("art"); },
         false,
         0,
         {{"art/pic.png", new_bytes}},
         {"pic.png"}},
        {"existing file refused",
         Existing::refuse,
         longer,
         false,
         EEXIST,
         {{"art/pic.png", old_bytes}},
         {"pic.png"}},
        {"existing file refused in place",
         Existing::refuse,
         longer,
         true,
         EEXIST,
         {{"art/pic.png", old_bytes}},
         {"pic.png"}},
        {"dangling link refused", Existing::refuse, link, false, EEXIST, {}, {"pic.png"}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        const Tree tree;
        row.setup(tree);
        tree.hand_to_nobody();
        // Last of the preparations, because nothing can be added to the directory by an ordinary
        // user once it is read-only.
        if (row.read_only_directory) ::chmod((tree / "art").c_str(), 0555);
        const mode_t mode_before = tree.info("art/pic.png").st_mode;
        const std::string art = tree / "art";
        const ChildEnd end = in_child(
            [&] {
                return write_file(FileRoot::confined_to(art), "pic.png", new_bytes, row.existing)
                    .error;
            },
            {.unprivileged = true});
        EXPECT_EQ(end.code, row.error) << FileOutcome{end.code}.reason();
        for (const auto& [name, bytes] : row.files)
            EXPECT_EQ(tree.get(name), bytes) << name;
        // A mode of zero means there was no file before, as in the row that creates one, so there
        // is nothing to compare.
        if (row.error == 0 && mode_before != 0) {
            EXPECT_EQ(tree.info("art/pic.png").st_mode, mode_before);
        }
        // For the dangling link this also shows that elsewhere.png was not created through it.
        EXPECT_EQ(tree.entries("art"), row.entries);
    }
}

// Only a file of at most 1 MiB keeps its tail. A larger one is no picture of ours: it becomes
// the new bytes alone rather than be copied whole, in place too. The large files are sparse, a
// picture's bytes at the start and a mark in the last byte.
TEST(FileWriting, TailOfAFileOverOneMebibyteIsNotKept) {
    constexpr off_t mebibyte = off_t{1} << 20;
    struct Case {
        const char* what;
        off_t old_size;
        bool read_only_directory;
        bool tail_kept;
    };
    // The limit is inclusive: 1048576 bytes keep their tail, 1048577 do not. The 2 GiB size is
    // 2147483648, one more than a signed 32-bit number holds.
    const Case cases[] = {
        {"1 MiB", mebibyte, false, true},
        {"1 MiB, in place", mebibyte, true, true},
        {"1 MiB and a byte", mebibyte + 1, false, false},
        {"2 GiB", 2048 * mebibyte, false, false},
        {"2 GiB, in place", 2048 * mebibyte, true, false},
    };
    constexpr std::uint8_t mark = 0x5A;
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        const Tree tree;
        tree.put("art/pic.qpx", old_bytes);
        const std::string file = tree / "art/pic.qpx";
        // Growing a file this way leaves a hole that reads as zeros and takes next to no disk
        // space.
        ASSERT_EQ(::truncate(file.c_str(), row.old_size), 0);
        {
            // Opening for both reading and writing keeps the content, where writing alone would
            // empty the file. The block closes the stream, so the mark has reached the file before
            // the child looks at it.
            std::fstream out(file, std::ios::binary | std::ios::in | std::ios::out);
            out.seekp(row.old_size - 1);
            out.put(static_cast<char>(mark));
        }
        tree.hand_to_nobody();
        if (row.read_only_directory) ::chmod((tree / "art").c_str(), 0555);
        const ino_t inode = tree.info("art/pic.qpx").st_ino;
        const std::string art = tree / "art";
        const ChildEnd end =
            in_child([&] { return write(FileRoot::confined_to(art), "pic.qpx", new_bytes).error; },
                     {.unprivileged = true});
        EXPECT_EQ(end.code, 0) << FileOutcome{end.code}.reason();
        const struct stat after = tree.info("art/pic.qpx");
        // The inode must stay in a read-only directory and must change in a writable one.
        EXPECT_EQ(after.st_ino == inode, row.read_only_directory) << "written in place or not";
        if (row.tail_kept) {
            Bytes want = joined(new_bytes, old_bytes);
            // Resizing fills up with zeros, just as the hole reads, and the mark then goes into
            // the last byte.
            want.resize(static_cast<std::size_t>(row.old_size));
            want.back() = mark;
            EXPECT_EQ(tree.get("art/pic.qpx"), want);
        } else {
            // An assertion, so that a file wrongly left at 2 GiB ends the test here and is not
            // read into memory below.
            ASSERT_EQ(after.st_size, static_cast<off_t>(new_bytes.size()));
            // st_blocks counts units of 512 bytes, so at most 128 of them may remain. This catches
            // a file that has the right size but still holds on to space.
            EXPECT_LE(after.st_blocks * 512, 64 * 1024) << "disk used";
            EXPECT_EQ(tree.get("art/pic.qpx"), new_bytes);
        }
        EXPECT_EQ(tree.entries("art"), std::set<std::string>{"pic.qpx"});
    }
}

// A file that appears while the new one is written still wins over a refusing write.
TEST(FileWriting, RefusalHoldsAgainstAFileThatAppears) {
    const Tree tree;
    // The hook creates the file after the write has begun, so an earlier look for an existing file
    // cannot find it; the refusal has to hold at the moment the name is taken. Returning 0 lets
    // the write go on.
    const FileRoot root = FileRoot::confined_to(tree.top()).with_before_replace([&] {
        tree.put("pic.png", old_bytes);
        return 0;
    });
    const FileOutcome outcome = write_file(root, "pic.png", new_bytes, Existing::refuse);
    EXPECT_EQ(outcome.error, EEXIST);
    EXPECT_EQ(tree.get("pic.png"), old_bytes);
    EXPECT_EQ(tree.entries(), std::set<std::string>{"pic.png"});
}

// Every failure leaves the old file as it was and no temporary file beside it.
TEST(FileWriting, FailedSaveKeepsTheOldFile) {
    struct Case {
        const char* what;
        mode_t directory_mode;
        mode_t file_mode;
        std::string name;
        Bytes bytes;
        ChildLimits limits;
        // A nonzero value is returned by the hook just before the replacement and must come back
        // as the error of the write.
        int hook_error;
        int error;
    };
    // Twice the 1000 bytes the limited children may write to a file, so the write fails part of
    // the way.
    const Bytes large = pattern(2000, 7);
    // A writable directory alone would permit a rename over a read-only file, yet EACCES is
    // expected: the mode of the file itself counts. The limit on file size plays the full disk and
    // gives EFBIG. Its row in place is the strictest, since the bytes that must survive are in the
    // very file being written. The long name has 304 characters, above the usual limit of 255, and
    // "/" names the root directory itself.
    const Case cases[] = {
        {"read-only file in a read-only directory",
         0555,
         0444,
         "pic.qpx",
         new_bytes,
         {.unprivileged = true},
         0,
         EACCES},
        {"read-only file in a writable directory",
         0755,
         0444,
         "pic.qpx",
         new_bytes,
         {.unprivileged = true},
         0,
         EACCES},
        {"missing directory", 0755, 0644, "gone/pic.qpx", new_bytes, {}, 0, ENOENT},
        {"name too long",
         0755,
         0644,
         std::string(300, 'n') + ".qpx",
         new_bytes,
         {},
         0,
         ENAMETOOLONG},
        {"target is a directory", 0755, 0644, "/", new_bytes, {}, 0, EISDIR},
        {"full disk", 0755, 0644, "pic.qpx", large, {.file_size = 1000}, 0, EFBIG},
        {"full disk, in place",
         0555,
         0644,
         "pic.qpx",
         large,
         {.unprivileged = true, .file_size = 1000},
         0,
         EFBIG},
        {"failure before the rename", 0755, 0644, "pic.qpx", new_bytes, {}, EIO, EIO},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        const Tree tree;
        tree.put("art/pic.qpx", old_bytes, row.file_mode);
        tree.hand_to_nobody();
        ::chmod((tree / "art").c_str(), row.directory_mode);
        const std::string art = tree / "art";
        const ChildEnd end = in_child(
            [&] {
                FileRoot root = FileRoot::confined_to(art);
                if (row.hook_error != 0)
                    root = root.with_before_replace([&] { return row.hook_error; });
                return write(root, row.name, row.bytes).error;
            },
            row.limits);
        EXPECT_EQ(end.code, row.error) << FileOutcome{end.code}.reason();
        // Checked for rows that write to another name too: a failed write must not touch the
        // neighbouring file either.
        EXPECT_EQ(tree.get("art/pic.qpx"), old_bytes);
        EXPECT_EQ(tree.info("art/pic.qpx").st_mode & 07777, row.file_mode);
        EXPECT_EQ(tree.entries("art"), std::set<std::string>{"pic.qpx"});
    }
}

// A termination signal in the middle of a save waits until the save is done.
TEST(FileWriting, SignalDuringSaveLeavesNoTemporaryFile) {
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        const Tree tree;
        tree.put("pic.qpx", old_bytes);
        const ChildEnd end = in_child([&] {
            // The default action ends the process, which is how the parent can see that the signal
            // arrived.
            std::signal(signal, SIG_DFL);
            // raise returns 0 when it succeeds, so the hook reports no error and the save carries
            // on with the signal pending.
            const FileRoot root = FileRoot::confined_to(tree.top()).with_before_replace([signal] {
                return ::raise(signal);
            });
            return write(root, "pic.qpx", new_bytes).error;
        });
        // The signal is only delayed, not swallowed: the child must still die of it, not exit with
        // a code.
        EXPECT_EQ(end.signal, signal);
        // The new content is in place although the signal came before the replacement, so the save
        // ran to its end first.
        EXPECT_EQ(tree.get("pic.qpx"), joined(new_bytes, old_bytes));
        EXPECT_EQ(tree.entries(), std::set<std::string>{"pic.qpx"});
    }
}

} // namespace
} // namespace cellpaint
