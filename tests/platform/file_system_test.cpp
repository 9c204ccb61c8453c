/*
 * Tests file reading and writing against real directory trees: safe replacement, writing in place,
 * refusal, failures, signals, letter case, confinement and numbered new files. A typical test
 * fills a Tree, hands it to an unprivileged user when running as root, sets directory modes last,
 * and calls the file functions, often in a child process so that limits, dropped rights and hooks
 * end with it. The child returns the error number as its exit code. The parent then compares
 * bytes, modes and directory entries, where a leftover temporary file would show up as an extra
 * name.
 */
#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "support/child_process.h"

namespace cellpaint {
namespace {

using testing::ChildEnd;
using testing::ChildLimits;
using testing::in_child;
using testing::nobody;
namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Values count up from `first` and wrap after 255: pattern(2000, 7) holds 255 at index 248 and 0
// at index 249.
Bytes pattern(std::size_t size, std::uint8_t first) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(first + i);
    return bytes;
}

// The content expected when `head` is written over the start of `whole`: 74 new bytes followed by
// old bytes 74 to 865, 866 in all. `whole` must be at least as long as `head`, or the first
// iterator would lie past its end.
Bytes joined(Bytes head, const Bytes& whole) {
    head.insert(head.end(), whole.begin() + static_cast<std::ptrdiff_t>(head.size()), whole.end());
    return head;
}

const Bytes old_bytes = Bytes(866, 0xEE);
// Holds 1 to 74, none equal to the 0xEE filler, so each byte tells which write it came from.
const Bytes new_bytes = pattern(74, 1);

// A directory tree of its own for each test, removed with everything in it.
class Tree {
  public:
    Tree() {
        std::string name = (fs::temp_directory_path() / "cellpaint-fs-XXXXXX").string();
        // mkdtemp replaces the six X in place, so it needs the string's own writable buffer, and
        // `name` is the real path only after the call.
        if (::mkdtemp(name.data()) == nullptr) throw std::runtime_error("no temporary directory");
        top_ = name;
    }
    ~Tree() {
        std::error_code ignored;
        // Tests leave directories without write permission, where an ordinary user can delete
        // nothing, so each is opened up before the walk enters it. is_directory and chmod both
        // follow links; links are left out so that a directory they point to, such as / in the
        // confinement test, keeps its mode.
        for (const auto& entry : fs::recursive_directory_iterator(top_, ignored))
            if (entry.is_directory() && !entry.is_symlink()) ::chmod(entry.path().c_str(), 0700);
        fs::remove_all(top_, ignored);
    }
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;

    const fs::path& top() const { return top_; }
    std::string operator/(const std::string& name) const { return (top_ / name).string(); }

    // Creates parent directories as needed. The mode is set last and by chmod, so the umask does
    // not alter it and even a file of mode 0000 gets its bytes first.
    void put(const std::string& name, const Bytes& bytes, mode_t mode = 0644) const {
        fs::create_directories((top_ / name).parent_path());
        std::ofstream out(*this / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        out.close();
        ::chmod((*this / name).c_str(), mode);
    }
    // A missing file reads as empty, so a test that cares whether the file exists must also look
    // at entries().
    Bytes get(const std::string& name) const {
        std::ifstream in(*this / name, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    void directory(const std::string& name, mode_t mode = 0755) const {
        fs::create_directories(top_ / name);
        ::chmod((*this / name).c_str(), mode);
    }
    // Stores `destination` as given, so a relative one counts from the link's own directory.
    // Throws if the name is taken, and makes no parent directories.
    void link(const std::string& name, const std::string& destination) const {
        fs::create_symlink(destination, top_ / name);
    }
    struct stat info(const std::string& name) const {
        // lstat describes a link itself, not its destination. For a missing name the result stays
        // zeroed, and a test below takes st_mode 0 as the sign of no file.
        struct stat result {};
        ::lstat((*this / name).c_str(), &result);
        return result;
    }
    // The entries of a directory: where a temporary file would be left behind.
    std::set<std::string> entries(const std::string& name = "") const {
        std::set<std::string> result;
        for (const auto& entry : fs::directory_iterator(top_ / name))
            result.insert(entry.path().filename().string());
        return result;
    }
    // Everything outside `except`: file bytes and link destinations by path.
    std::map<std::string, std::string> snapshot(const std::string& except) const {
        std::map<std::string, std::string> result;
        // An explicit iterator is needed to call disable_recursion_pending. The walk does not
        // descend through links to directories, so a link to / adds just its own entry.
        for (auto it = fs::recursive_directory_iterator(top_); it != fs::end(it); ++it) {
            const std::string name = fs::relative(it->path(), top_).string();
            if (name == except) {
                // Leaves out the whole subtree, not just this entry. `except` has to be relative
                // to the top, as in a/b/root, to match.
                it.disable_recursion_pending();
                continue;
            }
            // Tested first because is_regular_file follows links and would record the
            // destination's bytes instead of the link.
            if (it->is_symlink()) {
                result[name] = "-> " + fs::read_symlink(it->path()).string();
            } else if (it->is_regular_file()) {
                const Bytes bytes = get(name);
                result[name] = std::string(bytes.begin(), bytes.end());
            } else {
                result[name] = "dir";
            }
        }
        return result;
    }
    // When the tests run as root, permission bits bind only an unprivileged user; the tree is
    // handed to that user so that it is still that user's own tree.
    void hand_to_nobody() const {
        // Without root there is no right to give files away, and the tree already belongs to the
        // user running the tests.
        if (::geteuid() != 0) return;
        ::lchown(top_.c_str(), nobody, nobody);
        // lchown changes a link itself; chown would follow one such as the confinement test's link
        // to / and change the owner of that directory.
        for (const auto& entry : fs::recursive_directory_iterator(top_))
            ::lchown(entry.path().c_str(), nobody, nobody);
    }

  private:
    fs::path top_;
};

// Overwrites only the beginning of a file: old bytes beyond the new ones survive, which is why
// expectations for longer files use joined().
FileOutcome write(const FileRoot& root, const std::string& name, const Bytes& bytes) {
    return write_file_start(root, name, bytes);
}

TEST(FileWriting, ReplacesTheTargetByteForByte) {
    // The umask can be read only by setting it, so it is changed and put straight back.
    const mode_t umask_now = ::umask(022);
    ::umask(umask_now);
    struct Case {
        const char* what;
        std::function<void(const Tree&)> setup;
        std::string name;
        // Expected bytes by path, which may lie in a subdirectory.
        std::map<std::string, Bytes> files;
        // Names in the top directory alone; a row that writes into a subdirectory looks there in
        // its own `check`.
        std::set<std::string> entries;
        std::function<void(const Tree&)> check;
    };
    const Case cases[] = {
        {"new file",
         [](const Tree&) {},
         "pic.qpx",
         {{"pic.qpx", new_bytes}},
         {"pic.qpx"},
         [&](const Tree& tree) {
             // A new file gets ordinary creation rights: a umask of 022 gives 0666 & ~022 = 0644.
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
             // Under a umask of 022 a newly created file would get 0644, so 0640 after the save
             // shows that the old mode was carried over.
             tree.put("pic.qpx", old_bytes, 0640);
             // A file newly created by root would belong to root, so finding nobody's ids after
             // the save shows that the owner was kept too.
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
             // Counts from links/, not from the top: seen from the top, ../art would lie outside
             // the tree.
             tree.link("links/hop", "../art/real.qpx");
             tree.link("pic.qpx", "links/hop");
         },
         "pic.qpx",
         {{"art/real.qpx", joined(new_bytes, old_bytes)}},
         {"pic.qpx", "art", "links"},
         [](const Tree& tree) {
             EXPECT_EQ(fs::read_symlink(tree / "pic.qpx"), "links/hop");
             EXPECT_EQ(fs::read_symlink(tree / "links/hop"), "../art/real.qpx");
             // The file written to lives in this directory, so a temporary file left beside it
             // would escape the check of the top-level entries.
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
             // Both names share one inode until the save. Afterwards the written name has a new
             // file and the other keeps the old bytes, so each link count is 1 instead of 2.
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
    // In the first row no directory entry can be added or renamed. In the second, the sticky bit
    // lets only the owner of the file or of the directory, or root, replace the file, while its
    // mode 0666 still lets anyone write to it.
    const Case cases[] = {
        {"read-only directory", 0555, false},
        {"another user's file in a sticky directory", 01777, true},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.what);
        // Only root can give the file to a second user, so other runs skip this row.
        if (row.file_of_another_user && ::geteuid() != 0) continue;
        const Tree tree;
        tree.put("art/pic.qpx", old_bytes, 0666);
        tree.hand_to_nobody();
        // hand_to_nobody has just made everything nobody's, so these two go back to root after it;
        // in the other order the writer would own them.
        if (row.file_of_another_user) {
            ::chown((tree / "art").c_str(), 0, 0);
            ::chown((tree / "art/pic.qpx").c_str(), 0, 0);
        }
        ::chmod((tree / "art").c_str(), row.directory_mode);
        // The inode number tells the two ways of writing apart: a replacement brings a new inode,
        // writing in place keeps this one.
        const struct stat before = tree.info("art/pic.qpx");
        const std::string art = tree / "art";
        const ChildEnd end =
            in_child([&] { return write(FileRoot::confined_to(art), "pic.qpx", new_bytes).error; },
                     {.unprivileged = true});
        EXPECT_EQ(end.code, 0) << FileOutcome{end.code}.reason();
        EXPECT_EQ(tree.get("art/pic.qpx"), joined(new_bytes, old_bytes));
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
        // Makes replacement impossible, so the same request has to go through the write in place.
        bool read_only_directory;
        int error;
        std::map<std::string, Bytes> files;
        std::set<std::string> entries;
    };
    // 866 old bytes against 74 new ones: if the file were not cut, 792 old bytes would remain
    // after the new ones.
    const auto longer = [](const Tree& tree) { tree.put("art/pic.png", old_bytes, 0640); };
    // The destination does not exist, yet the link takes the name, so a refusing write must fail.
    // The expected entries also rule out a newly made elsewhere.png.
    const auto link = [](const Tree& tree) {
        tree.directory("art");
        tree.link("art/pic.png", "elsewhere.png");
    };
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
        // Comes after the setup, because a run without root could not put files into a 0555
        // directory.
        if (row.read_only_directory) ::chmod((tree / "art").c_str(), 0555);
        // Zero when the setup made no file, which tells a created file from a replaced one further
        // down.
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
        // Only a file that was there before and has been replaced has an earlier mode to keep.
        if (row.error == 0 && mode_before != 0) {
            EXPECT_EQ(tree.info("art/pic.png").st_mode, mode_before);
        }
        EXPECT_EQ(tree.entries("art"), row.entries);
    }
}

// A file that appears while the new one is written still wins over a refusing write.
TEST(FileWriting, RefusalHoldsAgainstAFileThatAppears) {
    const Tree tree;
    // The directory is empty when the write begins, so a check made only at the start would find
    // nothing to refuse; the file turns up just before the new one takes its name. Returning 0
    // lets the write go on.
    set_before_replace_hook([&] {
        tree.put("pic.png", old_bytes);
        return 0;
    });
    const FileOutcome outcome =
        write_file(FileRoot::confined_to(tree.top()), "pic.png", new_bytes, Existing::refuse);
    // The write ran in the test process itself, so the hook has to be cleared here: it refers to
    // `tree` and would act on later writes too.
    set_before_replace_hook({});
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
        // If not 0, the hook returns it and the save must report the same error.
        int hook_error;
        int error;
    };
    // Longer than both the 866 old bytes and the limit of 1000, so a write in place may have gone
    // over all the old bytes before it fails, and they must still be there afterwards.
    const Bytes large = pattern(2000, 7);
    // For a read-only file in a writable directory a rename alone would succeed, since it needs
    // rights to the directory and not to the file; the row demands EACCES all the same. The name
    // "/" is the root directory itself, hence EISDIR.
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
                // Set inside the child, so it ends with the child and needs no clearing.
                if (row.hook_error != 0) set_before_replace_hook([&] { return row.hook_error; });
                return write(FileRoot::confined_to(art), row.name, row.bytes).error;
            },
            row.limits);
        EXPECT_EQ(end.code, row.error) << FileOutcome{end.code}.reason();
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
            // The default action ends the process, so a signal that was not held back would stop
            // the save halfway.
            std::signal(signal, SIG_DFL);
            // raise returns 0 once the signal is sent, and 0 from the hook means no error, so the
            // save goes on with the signal pending.
            set_before_replace_hook([signal] { return ::raise(signal); });
            return write(FileRoot::confined_to(tree.top()), "pic.qpx", new_bytes).error;
        });
        // The child must still die of the signal, which is delayed and not swallowed. The new
        // bytes checked next show that the save was finished first.
        EXPECT_EQ(end.signal, signal);
        EXPECT_EQ(tree.get("pic.qpx"), joined(new_bytes, old_bytes));
        EXPECT_EQ(tree.entries(), std::set<std::string>{"pic.qpx"});
    }
}

TEST(FileReading, MissingFileIsReportedAndNotCreated) {
    const Tree tree;
    tree.link("dangling", "gone.qpx");
    // A missing file, a missing directory, a link to nothing and an empty name must all count as
    // missing.
    for (const std::string name : {"none.qpx", "gone/none.qpx", "dangling", ""}) {
        SCOPED_TRACE(name);
        const FileStart start = read_file_start(FileRoot::confined_to(tree.top()), name, 100);
        EXPECT_TRUE(start.missing);
        // The flag comes in addition to a failed outcome, so a missing file can be told from other
        // errors.
        EXPECT_FALSE(start.outcome);
        EXPECT_TRUE(start.bytes.empty());
        EXPECT_EQ(tree.entries(), std::set<std::string>{"dangling"});
    }
}

// Refused at once: a FIFO without a writer or a device would otherwise wait or be read.
TEST(FileReading, OnlyRegularFilesAreRead) {
    const Tree tree;
    tree.directory("sub");
    ASSERT_EQ(::mkfifo((tree / "pipe").c_str(), 0644), 0);
    tree.link("to-pipe", "pipe");
    tree.put("locked.qpx", old_bytes, 0000);
    // mkdtemp makes the top directory 0700, so without this the unprivileged row could not even
    // reach the locked file and would get its EACCES from the wrong place.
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
                // These names are absolute and one lies outside the tree, so the root is the
                // working directory and not a confined one.
                const FileStart start =
                    read_file_start(FileRoot::working_directory(), row.name, 100);
                // 200 marks a read that returned bytes or called the file missing; no row expects
                // it, and it fits into an exit status.
                return start.missing || !start.bytes.empty() ? 200 : start.outcome.error;
            },
            {.unprivileged = row.unprivileged});
        EXPECT_EQ(end.code, row.error);
    }
}

TEST(FileReading, ReadsUpToTheLimit) {
    const Tree tree;
    const Bytes content = pattern(100, 3);
    tree.put("pic.qpx", content);
    // A limit of 0 is a successful read of no bytes, and 1000 returns just the 100 that exist.
    for (const std::size_t limit : {0u, 10u, 100u, 1000u}) {
        SCOPED_TRACE(limit);
        const FileStart start =
            read_file_start(FileRoot::confined_to(tree.top()), "pic.qpx", limit);
        EXPECT_TRUE(start.outcome);
        EXPECT_EQ(start.bytes,
                  Bytes(content.begin(), content.begin() + std::min<std::size_t>(limit, 100)));
    }
}

TEST(LetterCase, ResolvesEachMissingComponent) {
    const Tree tree;
    // Several spellings of one name, the first in byte order neither made first nor last.
    for (const char* name :
         {"art/cat.qpx", "pics/dog.qpx", "PICS/other.qpx", "pic.qpx", "PIC.qpx", "many/Cat.qpx",
          "many/cAt.qpx", "many/CAT.qpx", "many/caT.qpx", "many/CAt.qpx", "more/cAT.qpx",
          "more/CaT.qpx", "more/caT.qpx", "more/Cat.qpx", "\xC3\xA9t\xC3\xA9.qpx"})
        tree.put(name, old_bytes);
    const FileRoot root = FileRoot::confined_to(tree.top());
    struct Case {
        // Only ASCII letters are matched across case: the bytes C3 89 do not match C3 A9, so that
        // name comes back wholly unchanged, although its T and QPX alone would match.
        std::string given;
        std::string resolved;
        // The last row uses the working directory, so an absolute name is resolved through the
        // real directories above the tree.
        FileRoot root;
    };
    // An exact match wins over other spellings: pic.qpx stays, and pics is not turned into PICS.
    // Otherwise the first spelling in byte order is taken, capitals before small letters:
    // MANY/cat.qpx finds many/CAT.qpx ahead of CAt, Cat, cAt and caT. A component without a match
    // stays as given, like DOG.QPX below art. Doubled slashes and dots are kept.
    const Case cases[] = {
        {"PIC.qpx", "PIC.qpx", root},
        {"pic.qpx", "pic.qpx", root},
        {"Pic.QPX", "PIC.qpx", root},
        {"ART/CAT.QPX", "art/cat.qpx", root},
        {"art/CAT.qpx", "art/cat.qpx", root},
        {"MANY/cat.qpx", "many/CAT.qpx", root},
        {"MORE/CAT.QPX", "more/CaT.qpx", root},
        {"pics/DOG.QPX", "pics/dog.qpx", root},
        {"ART/DOG.QPX", "art/DOG.QPX", root},
        {"NONE/CAT.QPX", "NONE/CAT.QPX", root},
        {"./ART//CAT.QPX", "./art//cat.qpx", root},
        {"art/../ART/CAT.QPX", "art/../art/cat.qpx", root},
        {"/ART/CAT.QPX", "/art/cat.qpx", root},
        {"\xC3\x89T\xC3\x89.QPX", "\xC3\x89T\xC3\x89.QPX", root},
        {tree / "ART/CAT.QPX", tree / "art/cat.qpx", FileRoot::working_directory()},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.given);
        EXPECT_EQ(resolve_letter_case(row.root, row.given), row.resolved);
    }
}

// Whatever a name says, a confined run reaches only files under its root; as root too.
TEST(Confinement, EveryNameStaysInsideTheRoot) {
    const Tree tree;
    const std::string top = tree.top().string();
    const std::string inside = "a/b/root";
    const std::string mirror = top.substr(1) + "/outside.qpx"; // the outside file's name, inside
    struct Case {
        std::string name;
        std::string reaches; // below the root
        bool unprivileged;   // where a fault would damage the machine
    };
    // An absolute name, or a link to an absolute path, starts again at the root, and .. at the
    // root stays there: ../../x.qpx and up/x.qpx both reach x.qpx in the root.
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
        // Creates the root directory on the way, so it has to come before the links, which need
        // that directory.
        tree.put(inside + "/" + row.reaches, old_bytes);
        tree.link(inside + "/up", "..");
        tree.link(inside + "/top", "/");
        tree.link(inside + "/out", top + "/outside.qpx");
        // Three steps up from a/b/root is the top, so followed without confinement this link would
        // hit the real outside file.
        tree.link(inside + "/escape", "../../../outside.qpx");
        tree.hand_to_nobody();
        // Notices a stray write anywhere else in the tree; /etc/passwd lies outside the tree and
        // is compared separately.
        const auto outside = tree.snapshot(inside);
        std::ifstream passwd_stream("/etc/passwd", std::ios::binary);
        const std::string passwd(std::istreambuf_iterator<char>(passwd_stream), {});
        const FileRoot root = FileRoot::confined_to(tree / inside);

        // The read runs in this process with its full rights, so permissions cannot hide a name
        // that leads outside.
        EXPECT_EQ(read_file_start(root, row.name, 1000).bytes, old_bytes);
        const ChildEnd end = in_child([&] { return write(root, row.name, new_bytes).error; },
                                      {.unprivileged = row.unprivileged});
        EXPECT_EQ(end.code, 0) << FileOutcome{end.code}.reason();
        EXPECT_EQ(tree.get(inside + "/" + row.reaches), joined(new_bytes, old_bytes));
        EXPECT_EQ(tree.snapshot(inside), outside);
        std::ifstream after_stream("/etc/passwd", std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(after_stream), {}), passwd);
        // link throws for a name that exists, so the next row needs the old root gone.
        fs::remove_all(tree / "a");
    }
}

TEST(NewFiles, NeverReplaceAFileAndTakeTheNextNumber) {
    Tree tree;
    tree.put("shot.png", old_bytes);
    tree.put("shot-2.png", old_bytes);
    // shot.png and shot-2.png are taken, so the count goes on to 3. The first file of a series has
    // no number, and no shot-1 is tried.
    const NewFile first = write_new_file(tree.top().string(), "shot", ".png", new_bytes, 0600);
    ASSERT_TRUE(first.outcome) << first.outcome.reason();
    EXPECT_EQ(first.path, tree / "shot-3.png");
    EXPECT_EQ(tree.get("shot-3.png"), new_bytes);
    EXPECT_EQ(tree.info("shot-3.png").st_mode & 0777, 0600u);
    EXPECT_EQ(tree.get("shot.png"), old_bytes);
    EXPECT_EQ(tree.get("shot-2.png"), old_bytes);
    // A dangling symbolic link takes its name too: writing through it could land anywhere.
    tree.link("dangling.qpx", "elsewhere.qpx");
    // The entries checked next also show that the link's destination was not created.
    const NewFile second = write_new_file(tree.top().string(), "dangling", ".qpx", new_bytes);
    EXPECT_EQ(second.path, tree / "dangling-2.qpx");
    EXPECT_EQ(tree.entries(), (std::set<std::string>{"shot.png", "shot-2.png", "shot-3.png",
                                                     "dangling.qpx", "dangling-2.qpx"}));
}

TEST(NewFiles, AFailedWriteLeavesNoFile) {
    Tree tree;
    EXPECT_EQ(write_new_file(tree / "missing", "a", ".qpx", new_bytes).outcome.error, ENOENT);
    // 866 bytes under a limit of 100 cannot be written in full, and no partial big.qpx may stay
    // behind. The empty listing also shows that the first call did not create its missing
    // directory.
    const ChildEnd end = in_child(
        [&] { return write_new_file(tree.top().string(), "big", ".qpx", old_bytes).outcome.error; },
        {.file_size = 100});
    EXPECT_EQ(end.code, EFBIG);
    EXPECT_EQ(tree.entries(), std::set<std::string>{});
}

TEST(NewFiles, PrivateDirectoriesAreMadeAsNeeded) {
    Tree tree;
    tree.directory("shared", 0755);
    // Both new levels, `state` and `cellpaint`, must come out as 0700, not just the last one.
    ASSERT_TRUE(make_private_directories(tree / "shared/state/cellpaint"));
    EXPECT_EQ(tree.info("shared").st_mode & 0777, 0755u) << "an existing one stays as it was";
    EXPECT_EQ(tree.info("shared/state").st_mode & 0777, 0700u);
    EXPECT_EQ(tree.info("shared/state/cellpaint").st_mode & 0777, 0700u);
    EXPECT_TRUE(make_private_directories(tree / "shared/state/cellpaint/"))
        << "again: nothing to do";
    tree.put("file", old_bytes);
    // A plain file in the way gives ENOTDIR both as a parent and as the last component, where it
    // must not pass for an existing directory.
    EXPECT_EQ(make_private_directories(tree / "file/cellpaint").error, ENOTDIR);
    EXPECT_EQ(make_private_directories(tree / "file").error, ENOTDIR);
}

TEST(NewFiles, StateDirectoryFollowsTheSettings) {
    struct Case {
        const char* state_home;
        const char* home;
        std::string want;
    };
    // An absolute state_home wins, even without a home. Unset, empty or relative, it gives way to
    // home, and if home is not absolute either, the result is empty.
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

TEST(NewFiles, TimeStampsAreLocalTime) {
    // Copied into a string because the setenv calls below may invalidate the pointer. `had` is
    // needed as well, since unset and empty both give "" here.
    const std::string saved = std::getenv("TZ") ? std::getenv("TZ") : "";
    const bool had = std::getenv("TZ") != nullptr;
    ::setenv("TZ", "UTC0", 1);
    ::tzset();
    EXPECT_EQ(local_timestamp(0), "19700101-000000");
    // 1735787045 is 20090 full days plus 11045 seconds, and 11045 = 3 * 3600 + 4 * 60 + 5, hence
    // 03:04:05.
    EXPECT_EQ(local_timestamp(1735787045), "20250102-030405");
    ::setenv("TZ", "XYZ-2", 1); // two hours east
    ::tzset();
    // A POSIX TZ offset is what must be added to local time to reach UTC, so -2 lies ahead of UTC
    // and 03 becomes 05.
    EXPECT_EQ(local_timestamp(1735787045), "20250102-050405");
    // The zone belongs to the whole process, so it is put back for later tests, and tzset makes
    // the change take effect.
    if (had)
        ::setenv("TZ", saved.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

TEST(FileOutcome, ReasonsAreShortAndLowerCase) {
    // The loop takes in numbers that have no special text expected below; each must still give 1
    // to 24 characters.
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
