// Where recovery files go when the state directory cannot take them, and which ones a later
// start trusts.

#include "files/recovery.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/stat.h>

#include "files/files_fixture.h"
#include "support/child_process.h"

namespace cellpaint::testing {
namespace {

namespace fs = std::filesystem;

// The three places of a run, all inside one test folder: the state directory below a folder
// of its own, the temporary directory's private folder, the working folder.
struct Places {
    // Declared before the places because members are initialised in this order and the places are
    // built from it.
    Folder top;
    // The indexes matter: 0 is the state directory, 1 the private temporary folder, 2 the working
    // folder, and a case names the taker by that number. The list is not const, so a case can
    // blank out an entry.
    std::vector<std::string> places = {top / "state/cellpaint", top / "tmp/cellpaint-1000",
                                       top / "work"};

    // Only the working folder exists at the start; the other two and their parents are left to a
    // case's setup or to the code under test.
    Places() { fs::create_directory(top / "work"); }
    // Missing parents get the default mode and only the last folder the given one. The separate
    // chmod is needed because the umask would otherwise cut bits from a mode such as 0777.
    void folder(const std::string& name, mode_t mode) const {
        fs::create_directories(top / name);
        ::chmod((top / name).c_str(), mode);
    }
    // The one byte of content is the length of the name, so files in different places differ:
    // "work/recovered-20230101-120000.qpx" holds 34, a recovery file under "state/cellpaint" holds
    // 45.
    void file(const std::string& name, mode_t mode = 0600, std::int64_t modified = 1000) const {
        top.put(name, {static_cast<std::uint8_t>(name.size())});
        ::chmod((top / name).c_str(), mode);
        // Set after the write, which would leave the current time. Access and modification time
        // get the same whole second.
        const timespec times[2] = {{modified, 0}, {modified, 0}};
        ::utimensat(AT_FDCWD, (top / name).c_str(), times, 0);
    }
    // Keeps the permission bits and drops the file type. A missing file gives 0, which equals none
    // of the expected modes.
    mode_t mode_of(const std::string& name) const {
        struct stat info {};
        return ::stat((top / name).c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
    }
};

const Bytes picture_file = {1, 2, 3, 4};
// Becomes the middle of the file name, as in "recovered-20250101-120000.qpx".
const std::string stamp = "20250101-120000";

std::string kept_line(const std::string& path) {
    return "cellpaint: the unsaved picture is kept in " + path +
           "; \"cellpaint --recover\" opens it\n";
}
// The place is free text, because an unknown state directory has no path and is reported as "a
// state directory".
std::string refused_line(const std::string& place, const std::string& reason) {
    return "cellpaint: cannot keep the unsaved picture in " + place + ": " + reason + "\n";
}

// Places are tried in order, and each one that refuses adds a line saying why. The full text is
// compared, so a missing, extra or reordered line fails the case.
TEST(KeepingRecovery, TheFirstPlaceThatTakesThePictureHasIt) {
    struct Case {
        const char* what;
        std::function<void(Places&)> setup;
        int place;                                         // that takes it, -1 for none
        // A function rather than a string, because the messages hold paths of a test folder that
        // is only made once the case runs.
        std::function<std::string(const Places&)> refused; // the lines before the last
    };
    // These helpers are captured by reference in the cases below, so they have to be declared
    // before the table and outlive it.
    const auto state = [](const Places& p) { return p.places[0]; };
    const auto temporary = [](const Places& p) { return p.places[1]; };
    const auto top = [](const Places& p, const std::string& name) { return p.top / name; };
    const std::vector<Case> cases = {
        {"the state directory, made where missing", [](Places&) {}, 0,
         [](const Places&) { return ""; }},
        {"a state directory of the user's making",
         [](Places& p) { p.folder("state/cellpaint", 0755); }, 0, [](const Places&) { return ""; }},
        {"a state home that is a file", [](Places& p) { p.file("state"); }, 1,
         [&](const Places& p) {
             // The reason names the part of the path that is in the way, the file "state", and not
             // the "state/cellpaint" that was wanted.
             return refused_line(state(p), top(p, "state") + " is not a directory");
         }},
        {"a state directory open to all", [](Places& p) { p.folder("state/cellpaint", 0777); }, 1,
         [&](const Places& p) { return refused_line(state(p), "group or others may write it"); }},
        {"a state directory its group may write",
         [](Places& p) { p.folder("state/cellpaint", 0770); }, 1,
         [&](const Places& p) { return refused_line(state(p), "group or others may write it"); }},
        {"no state directory known", [](Places& p) { p.places[0] = ""; }, 1,
         [](const Places&) { return refused_line("a state directory", "none is known"); }},
        {"a temporary folder open to all",
         [](Places& p) {
             // Blocks the state directory first; otherwise the picture would be kept there and the
             // temporary folder never tried.
             p.file("state");
             p.folder("tmp/cellpaint-1000", 0777);
         },
         2,
         [&](const Places& p) {
             return refused_line(state(p), top(p, "state") + " is not a directory") +
                    refused_line(temporary(p), "group or others may write it");
         }},
        {"every place",
         [](Places& p) {
             p.file("state");
             p.file("tmp");
             // The constructor made this a folder, which has to go before a file can take its
             // name.
             fs::remove(p.top / "work");
             p.file("work");
         },
         -1,
         [&](const Places& p) {
             return refused_line(state(p), top(p, "state") + " is not a directory") +
                    refused_line(temporary(p), top(p, "tmp") + " is not a directory") +
                    refused_line(p.places[2], top(p, "work") + " is not a directory");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh test folder for each case, so that no mode or file carries over to the next.
        Places p;
        c.setup(p);
        const KeptPicture kept = keep_recovery_file(p.places, picture_file, stamp);
        // With no taker the path is empty, and the closing line says the picture is lost instead
        // of where it is.
        if (c.place < 0) {
            EXPECT_EQ(kept.path, "");
            EXPECT_EQ(kept.said, c.refused(p) + "cellpaint: the unsaved picture is lost\n");
            continue;
        }
        const std::string want = p.places[c.place] + "/recovered-" + stamp + ".qpx";
        EXPECT_EQ(kept.path, want);
        EXPECT_EQ(kept.said, c.refused(p) + kept_line(want));
        // The test folder's helpers take names relative to it, so its path and the slash after it
        // are cut off.
        EXPECT_EQ(p.top.get(want.substr(p.top.path().size() + 1)), picture_file);
        EXPECT_EQ(p.mode_of(want.substr(p.top.path().size() + 1)), 0600u);
        // In these cases neither "tmp" nor the folder in it existed, so both were made on the way,
        // and both have to be closed to everyone but the owner.
        if (c.place == 1) {
            EXPECT_EQ(p.mode_of("tmp"), 0700u);
            EXPECT_EQ(p.mode_of("tmp/cellpaint-1000"), 0700u);
        }
    }
}

// The missing "cellpaint" folder would have to be made inside "state", which denies writing. The
// refusal is reported and the temporary folder takes the picture.
TEST(KeepingRecovery, AStateDirectoryThatCannotBeWrittenSaysSo) {
    // As someone other than root, for whom every folder may be written; the places belong to
    // whoever keeps the picture.
    Places p;
    // The owner may list and enter the folder but not create anything in it.
    p.folder("state", 0500);
    if (::geteuid() == 0) {
        // The recursive iterator does not yield the folder it starts from, so that one is handed
        // over separately.
        ASSERT_EQ(::chown(p.top.path().c_str(), nobody, nobody), 0);
        for (const auto& entry : fs::recursive_directory_iterator(p.top.path()))
            ASSERT_EQ(::lchown(entry.path().c_str(), nobody, nobody), 0);
    }
    // Only the text comes back from the child, which is why the check rests on the message and not
    // on the file.
    const std::string said =
        in_child([&] { return keep_recovery_file(p.places, picture_file, stamp).said; }, {true});
    EXPECT_EQ(said, refused_line(p.places[0], "permission denied") +
                        kept_line(p.places[1] + "/recovered-" + stamp + ".qpx"));
}

// A temporary directory that is unset, empty or relative falls back to "/tmp". Trailing slashes
// are dropped before the folder name is added, so "/" gives "/cellpaint-1000" and not
// "//cellpaint-1000".
TEST(KeepingRecovery, RecoveryPlacesFollowTheTemporaryDirectory) {
    struct Case {
        const char* temporary;
        std::string want;
    };
    const Case cases[] = {
        {nullptr, "/tmp/cellpaint-1000"},          {"", "/tmp/cellpaint-1000"},
        {"relative", "/tmp/cellpaint-1000"},       {"/var/tmp", "/var/tmp/cellpaint-1000"},
        {"/var/tmp//", "/var/tmp/cellpaint-1000"}, {"/", "/cellpaint-1000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(recovery_places("/s", c.temporary, 1000, "/w"),
                  (std::vector<std::string>{"/s", c.want, "/w"}))
            << (c.temporary ? c.temporary : "unset");
}

// The time of writing decides, not the date in the name, and files or folders that group or others
// may write are left out before it counts. Being readable by others does no harm: the 0644 file is
// still taken.
TEST(Recovering, TheNewestTrustedFileOfAnyPlace) {
    struct Case {
        const char* what;
        std::function<void(Places&)> setup;
        std::string newest; // below the test folder; "" for none
        std::function<std::string(const Places&)> said;
    };
    const auto nothing = [](const Places&) { return ""; };
    const std::vector<Case> cases = {
        {"across the places, by the time of writing",
         [](Places& p) {
             p.folder("state/cellpaint", 0700);
             p.folder("tmp/cellpaint-1000", 0700);
             // Names and times disagree on purpose: this file has the latest date in its name but
             // the oldest time, 1000, and loses to the one named 2024 with 2000.
             p.file("state/cellpaint/recovered-20250101-120000.qpx", 0600, 1000);
             p.file("tmp/cellpaint-1000/recovered-20240101-120000.qpx", 0600, 2000);
             p.file("work/recovered-20230101-120000.qpx", 0600, 1500);
         },
         "tmp/cellpaint-1000/recovered-20240101-120000.qpx", nothing},
        {"in the working folder alone",
         [](Places& p) { p.file("work/recovered-20230101-120000.qpx", 0644); },
         "work/recovered-20230101-120000.qpx", nothing},
        {"a file planted in a state directory open to all",
         [](Places& p) {
             p.folder("state/cellpaint", 0777);
             // Latest by name and by time, so it would win if the folder's mode were not looked
             // at.
             p.file("state/cellpaint/recovered-20991231-235959.qpx", 0600, 9000);
             p.file("work/recovered-20230101-120000.qpx", 0600, 1000);
         },
         "work/recovered-20230101-120000.qpx",
         [](const Places& p) {
             // The place is refused as a whole: one line for the folder, none for the file in it.
             return "cellpaint: not looking for recovered pictures in " + p.places[0] +
                    ": group or others may write it\n";
         }},
        {"files that others may have changed, in a private folder",
         [](Places& p) {
             p.folder("state/cellpaint", 0700);
             p.file("state/cellpaint/recovered-20991231-235959.qpx", 0666, 9000);
             // Writable by the group alone, which is enough to be passed over.
             p.file("state/cellpaint/recovered-20991231-235958.qpx", 0620, 9000);
             p.file("state/cellpaint/recovered-20250101-120000.qpx", 0600, 1000);
         },
         "state/cellpaint/recovered-20250101-120000.qpx",
         [](const Places& p) {
             // The lines are expected in the order of the names, 235958 before 235959, although
             // the files were made the other way round.
             return "cellpaint: passing over " + p.places[0] +
                    "/recovered-20991231-235958.qpx: group or others may write it\n"
                    "cellpaint: passing over " +
                    p.places[0] + "/recovered-20991231-235959.qpx: group or others may write it\n";
         }},
        {"none", [](Places& p) { p.file("work/picture.qpx"); }, "", nothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Places p;
        c.setup(p);
        const RecoveredFile found = newest_recovery_file(p.places, 100);
        EXPECT_EQ(found.path, c.newest.empty() ? "" : p.top / c.newest);
        EXPECT_EQ(found.said, c.said(p));
        // Stays empty even where something was passed over; those notes belong in the said text.
        EXPECT_EQ(found.refusal, "");
        EXPECT_EQ(found.bytes, c.newest.empty() ? Bytes{} : p.top.get(c.newest));
    }
}

TEST(Recovering, AnotherUsersFolderOrFileIsPassedOver) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
    Places p;
    p.folder("state/cellpaint", 0700);
    p.file("state/cellpaint/recovered-20991231-235959.qpx", 0600, 9000);
    p.folder("tmp/cellpaint-1000", 0700);
    p.file("tmp/cellpaint-1000/recovered-20991231-235959.qpx", 0600, 9000);
    p.file("tmp/cellpaint-1000/recovered-20250101-120000.qpx", 0600, 1000);
    // In the first place the folder changes hands, in the second only the newer file. This
    // separates refusing a whole place from passing over one file in it.
    for (const char* name : {"state/cellpaint", "tmp/cellpaint-1000/recovered-20991231-235959.qpx"})
        ASSERT_EQ(::chown((p.top / name).c_str(), nobody, nobody), 0);
    const RecoveredFile found = newest_recovery_file(p.places, 100);
    EXPECT_EQ(found.path, p.places[1] + "/recovered-20250101-120000.qpx");
    EXPECT_EQ(found.said, "cellpaint: not looking for recovered pictures in " + p.places[0] +
                              ": another user owns it\n"
                              "cellpaint: passing over " +
                              p.places[1] +
                              "/recovered-20991231-235959.qpx: another user owns it\n");
    // Nor is a picture kept there; the one of the same second beside the next keeps its name.
    const KeptPicture kept = keep_recovery_file(p.places, picture_file, stamp);
    // The temporary folder already holds a file with this very stamp, so the new one gets "-2"
    // instead of replacing it.
    EXPECT_EQ(kept.said, refused_line(p.places[0], "another user owns it") +
                             kept_line(p.places[1] + "/recovered-" + stamp + "-2.qpx"));
}

} // namespace
} // namespace cellpaint::testing
