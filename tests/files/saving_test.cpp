/*
 * Drives the save questions with scripted keys and checks what they leave on the screen, in the
 * document's name and in a scratch folder. A test sets up a session, queues the keys, and only
 * then runs the call, since the answers have to be waiting when the question is asked. The first
 * tests cover which answers save and which names are accepted, the later ones what happens to an
 * older file and to the picture when writing fails. Failures that need fewer rights or a size
 * limit run in a child process, so those limits do not touch the test itself.
 */
#include "files/saving.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "files/files_fixture.h"
#include "platform/file_system.h"
#include "support/child_process.h"

namespace cellpaint::testing {
namespace {

// Eight characters pass and nine do not. Apart from the point, the tested characters are all
// accepted, including a slash, a space and a star.
TEST(ValidFileName, OneToEightCharactersWithoutAPoint) {
    for (const char* name : {"a", "abcdefgh", "ART/CAT", "a b", "*"})
        EXPECT_TRUE(valid_file_name(name)) << name;
    for (const char* name : {"", "abcdefghi", "a.b", ".", "untitled.qpx"})
        EXPECT_FALSE(valid_file_name(name)) << name;
}

// The whole answer has to be the one letter: "yes" declines just as "n" and an empty line do.
TEST(SaveFile, OnlyYOrCapitalYSaves) {
    struct Case {
        const char* answer;
        bool saves;
    };
    for (const Case c : {Case{"y", true}, Case{"Y", true}, Case{"yes", false}, Case{"n", false},
                         Case{"", false}, Case{"x", false}}) {
        SCOPED_TRACE(c.answer);
        FileSession s;
        s.set_picture(sample_picture(20));
        // A valid name, so that a save has no reason to ask for one.
        s.state.document.file_name = "pic";
        s.host.type(c.answer).type("\r");
        EXPECT_EQ(s.run([&] { save_file(s.state); }), -1);
        // A name question would have replaced this row, so finding the first question and its
        // answer still there shows that none was asked.
        EXPECT_EQ(s.row_text(28), shown("Save File (Y/N) ? " + std::string(c.answer)))
            << "no name question";
        EXPECT_EQ(s.state.document.file_name, "pic");
        if (c.saves)
            EXPECT_EQ(s.folder.get("pic.qpx"), encode_picture(sample_picture(20)));
        else
            EXPECT_TRUE(s.folder.entries().empty());
    }
}

TEST(SaveFile, WithoutAValidNameAsksUntilOneIsTyped) {
    FileSession s;
    // After the "y" come an empty name, one with a point and one of nine characters, each refused,
    // then one of eight that is taken.
    s.host.type("y\r").type("\r").type("a.b\r").type("abcdefghi\r").type("abcdefgh\r");
    EXPECT_EQ(s.run([&] { save_file(s.state); }), -1);
    EXPECT_EQ(s.host.tones().size(), 3u) << "each refused name beeps once";
    EXPECT_EQ(s.row_text(28), shown("What is filename :? abcdefgh"));
    EXPECT_EQ(s.row_text(29), shown(""));
    EXPECT_EQ(s.state.document.file_name, "abcdefgh");
    EXPECT_EQ(s.folder.entries(), std::set<std::string>{"abcdefgh.qpx"});
    const Bytes bytes = s.folder.get("abcdefgh.qpx");
    // The sizes in these tests fit 66 bytes plus two for each cell: 66 + 2 * 20 * 20 = 866 here,
    // 74 for a picture of size 2, and 20066 for size 100.
    EXPECT_EQ(bytes.size(), 866u);
    EXPECT_EQ(bytes, encode_picture(s.picture()));
}

// The old name is neither reused nor written to: only "dog.qpx" appears. Declining ends it before
// any name is asked, and creates nothing.
TEST(SaveFileAs, AsksForANameEvenWhenThePictureHasOne) {
    FileSession s;
    s.state.document.file_name = "pic";
    s.host.type("y\rdog\r");
    EXPECT_EQ(s.run([&] { save_file_as(s.state); }), -1);
    EXPECT_EQ(s.state.document.file_name, "dog");
    EXPECT_EQ(s.folder.entries(), std::set<std::string>{"dog.qpx"});

    FileSession declined;
    declined.state.document.file_name = "pic";
    declined.host.type("yes\r");
    EXPECT_EQ(declined.run([&] { save_file_as(declined.state); }), -1);
    EXPECT_EQ(declined.row_text(28), shown("Save File (Y/N) ? yes"));
    EXPECT_TRUE(declined.folder.entries().empty());
}

// A "y" saves at once under a valid name; without one, or with a name that Open allows but saving
// does not, it asks for names until one is valid.
TEST(SaveChangesPrompt, NamesAndFilesAsEachAnswerLeavesThem) {
    struct Case {
        const char* what;
        std::string before;
        std::string answers;
        std::string question; // row 28 while the question waits
        // Declining still turns an empty name into "untitled", while a name that was already set
        // stays as it was.
        std::string after;
        std::string written; // "" for none
    };
    // With ".qpx" this is 57 characters, too long for the question, which shows the first 6, three
    // points and the last 10: "pictur...xx.old.qpx".
    const std::string long_name = "pictures/" + std::string(40, 'x') + ".old";
    const std::vector<Case> cases = {
        {"no name, n", "", "n\r", "Save changes in file untitled.qpx? ", "untitled", ""},
        {"no name, y", "", "y\rcat\r", "Save changes in file untitled.qpx? ", "cat", "cat.qpx"},
        {"untitled, y", "untitled", "y\runtitled\r", "Save changes in file untitled.qpx? ",
         "untitled", "untitled.qpx"},
        {"a valid name, Y", "pic", "Y\r", "Save changes in file pic.qpx? ", "pic", "pic.qpx"},
        {"a valid name, n", "pic", "n\r", "Save changes in file pic.qpx? ", "pic", ""},
        {"a name with a point from Open", "my.pic", "y\rx.y\rok\r",
         "Save changes in file my.pic.qpx? ", "ok", "ok.qpx"},
        {"a long name from Open", long_name, "y\rok\r",
         "Save changes in file pictur...xx.old.qpx? ", "ok", "ok.qpx"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FileSession s;
        s.state.document.file_name = c.before;
        s.mark_unsaved();
        // The snapshot is queued ahead of the answers, so it catches the question before a key has
        // been typed.
        s.host.snapshot().type(c.answers);
        // No case expects this value, so a prompt that fails to set the choice is noticed.
        SaveChoice choice = SaveChoice::kept;
        EXPECT_EQ(s.run([&] { choice = save_changes_prompt(s.state); }), -1);
        EXPECT_EQ(choice, c.written.empty() ? SaveChoice::dropped : SaveChoice::saved);
        ASSERT_EQ(s.host.snapshots().size(), 1u);
        EXPECT_EQ(text_at(s.host.snapshots()[0].pixels.data(), 28, 1, prompt_columns),
                  shown(c.question));
        EXPECT_EQ(s.state.document.file_name, c.after);
        EXPECT_EQ(s.folder.entries(),
                  c.written.empty() ? std::set<std::string>{} : std::set<std::string>{c.written});
        EXPECT_EQ(s.pixel(0, 200), 15) << "the screen did not move";
    }
}

// The save writes over the start of the file without cutting it: 74 new bytes, then the old ones
// from 74 to 866. Decoding still gives the small picture, so the leftover tail does no harm.
TEST(Saving, ASmallerPictureOverALargerFileKeepsTheFilesLength) {
    FileSession s;
    const Bytes old_file = encode_picture(sample_picture(20));
    s.folder.put("pic.qpx", old_file);
    s.set_picture(sample_picture(2));
    s.state.document.file_name = "pic";
    s.host.type("y\r");
    s.run([&] { save_file(s.state); });
    const Bytes bytes = s.folder.get("pic.qpx");
    ASSERT_EQ(bytes.size(), 866u);
    const Bytes head = encode_picture(sample_picture(2));
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 74), head);
    EXPECT_EQ(Bytes(bytes.begin() + 74, bytes.end()), Bytes(old_file.begin() + 74, old_file.end()));
    EXPECT_EQ(decode_picture(bytes).picture, sample_picture(2));
}

// A failed save in a child process: the row it leaves, whether the picture and its name
// stayed, and the old file afterwards.
struct FailedSave {
    std::string report;
    Bytes old_file_after;
    std::set<std::string> entries;
};

// Whatever stops the save, the message names the file and the reason, the picture and name stay in
// the session, and the folder ends up as it was, with no temporary file and no open descriptor.
TEST(Saving, AFailedSaveKeepsTheOldFileAndThePicture) {
    struct Case {
        const char* what;
        std::string name;
        std::function<void(const Folder&)> prepare;
        ChildLimits limits;
        // An error number for the session's hook to return; 0 means that no hook is installed.
        int hook_error;
        std::string message;
    };
    // Root may write a file whatever its mode, so the child gives up its rights. The folder and
    // file then go to the user it becomes, leaving the mode as the only thing in the way.
    const auto read_only = [](const Folder& f) {
        ::chmod((f / "pic.qpx").c_str(), 0444);
        if (::geteuid() == 0) {
            if (::chown(f.path().c_str(), nobody, nobody) != 0 ||
                ::chown((f / "pic.qpx").c_str(), nobody, nobody) != 0)
                ADD_FAILURE() << "cannot hand the folder to nobody";
        }
    };
    const std::vector<Case> cases = {
        {"a file that may not be written",
         "pic",
         read_only,
         {.unprivileged = true},
         0,
         "Cannot save pic.qpx: permission denied"},
        {"a new file in a directory that may not be written",
         "new",
         [&](const Folder& f) {
             // The folder is closed last. Here it is the folder's mode that counts, since a new
             // file needs an entry in it.
             read_only(f);
             ::chmod(f.path().c_str(), 0555);
         },
         {.unprivileged = true},
         0,
         "Cannot save new.qpx: permission denied"},
        {"a name the file system refuses",
         "file/x",
         [](const Folder& f) { f.put("file", {1}); },
         {},
         0,
         "Cannot save file/x.qpx: no such directory"},
        {"a missing directory",
         "gone/pic",
         nullptr,
         {},
         0,
         "Cannot save gone/pic.qpx: no such directory"},
        {"a directory in the way",
         "dir",
         [](const Folder& f) { std::filesystem::create_directory(f / "dir.qpx"); },
         {},
         0,
         "Cannot save dir.qpx: is a directory"},
        {"a full disk",
         "pic",
         nullptr,
         {.file_size = 1000},
         0,
         "Cannot save pic.qpx: no space left"},
        {"a failure before the old file is replaced",
         "pic",
         nullptr,
         {},
         EIO,
         "Cannot save pic.qpx: input/output error"},
    };
    const Bytes old_file = encode_picture(sample_picture(20));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FileSession s(c.hook_error != 0 ? std::function<int()>([&] { return c.hook_error; })
                                        : nullptr);
        s.folder.put("pic.qpx", old_file);
        if (c.prepare) c.prepare(s.folder);
        // Taken after the preparation, which may itself add an entry such as "dir.qpx".
        const std::set<std::string> entries_before = s.folder.entries();
        // What the save does to the session stays in the child's memory, so it is packed into one
        // string. The folder is on disk and can be checked from here afterwards.
        const std::string report = in_child(
            [&] {
                s.set_picture(sample_picture(100)); // 20066 bytes: past the size limit
                s.state.document.file_name = c.name;
                s.host.type("y\r");
                // Counted right before the save, so that only descriptors the save itself leaves
                // open show up in the difference.
                const int descriptors = open_descriptors();
                const int status = s.run([&] { save_file(s.state); });
                return s.row_text(28) + "|" + std::to_string(status) + "|" +
                       s.state.document.file_name + "|" +
                       (s.picture() == sample_picture(100) ? "kept" : "changed") + "|" +
                       std::to_string(open_descriptors() - descriptors);
            },
            c.limits);
        EXPECT_EQ(report, shown(c.message) + "|-1|" + c.name + "|kept|0") << "no file left open";
        // Checked in every case, even where the save was aimed at another name.
        EXPECT_EQ(s.folder.get("pic.qpx"), old_file);
        EXPECT_EQ(s.folder.entries(), entries_before) << "no temporary file left";
    }
}

// After a failure the message stays up for a pause, then a new name is asked for, as often as
// saving fails. An empty name returns "kept" with the old name still set, so the caller can tell
// that nothing was saved.
TEST(SaveChangesPrompt, AfterAFailedSaveAsksForAnotherNameAndAnEmptyOneGivesUp) {
    struct Case {
        const char* what;
        std::function<void(ScriptedHost&)> answers;
        bool goes_on;
        // Only the idle time moves the clock: one full pause ends at 5, two failures at 10, and a
        // key after half a second ends the pause at 0.5.
        double ends_at; // on the host clock
        std::string after;
        std::set<std::string> entries;
    };
    const std::vector<Case> cases = {
        {"empty", [](ScriptedHost& h) { h.idle(5).type("\r"); }, false, 5.0, "gone/pic",
         std::set<std::string>{}},
        {"a refused name, then one that saves",
         [](ScriptedHost& h) { h.idle(5).type("a.b\r").type("good\r"); }, true, 5.0, "good",
         std::set<std::string>{"good.qpx"}},
        {"a key cuts the pause short and is kept",
         [](ScriptedHost& h) { h.idle(0.5).type("good\r"); }, true, 0.5, "good",
         std::set<std::string>{"good.qpx"}},
        {"another failure asks again",
         [](ScriptedHost& h) { h.idle(5).type("gone/x\r").idle(5).type("good\r"); }, true, 10.0,
         "good", std::set<std::string>{"good.qpx"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FileSession s;
        s.set_picture(sample_picture(20));
        s.state.document.file_name = "gone/pic";
        s.mark_unsaved();
        // This snapshot comes after the "y", so it shows the failure message and not the question.
        s.host.type("y\r").snapshot();
        c.answers(s.host);
        // Starts at a value no case expects, so the prompt has to set it.
        SaveChoice choice = SaveChoice::dropped;
        EXPECT_EQ(s.run([&] { choice = save_changes_prompt(s.state); }), -1);
        EXPECT_EQ(choice, c.goes_on ? SaveChoice::saved : SaveChoice::kept);
        ASSERT_GE(s.host.snapshots().size(), 1u);
        EXPECT_EQ(text_at(s.host.snapshots()[0].pixels.data(), 28, 1, prompt_columns),
                  shown("Cannot save gone/pic.qpx: no such directory"));
        EXPECT_EQ(s.state.document.file_name, c.after);
        EXPECT_EQ(s.folder.entries(), c.entries);
        EXPECT_TRUE(s.picture() == sample_picture(20));
        EXPECT_EQ(s.host.now(), c.ends_at);
        if (c.goes_on) {
            // The complete "good" also shows that the key which cut the pause short was not
            // swallowed but became the first letter of the name.
            EXPECT_EQ(s.row_text(28), shown("What is filename ? good"));
            EXPECT_EQ(s.folder.get("good.qpx"), encode_picture(sample_picture(20)));
        }
    }
}

} // namespace
} // namespace cellpaint::testing
