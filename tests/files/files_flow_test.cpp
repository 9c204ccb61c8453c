// Picture files as the running program meets them: the picture named on the command line at
// every start, and the save questions of the menu's items.

#include <gtest/gtest.h>

#include <functional>

#include "editor/startup.h"
#include "files/files_fixture.h"
#include "platform/keys.h"
#include "support/menu_script.h"
#include "support/program_run.h"

namespace cellpaint::testing {
namespace {

// A click whose command asks questions; a snapshot shows the first question as it waits.
ScriptedHost& click_and_answer(ScriptedHost& h, int x, int y, const std::string& answers) {
    // The press comes before the snapshot and the answers after it, so the frame taken shows the
    // question with nothing typed yet. The last reading leaves no button down. Each call adds
    // exactly one snapshot, which the tests count on when they index the list.
    return h.reading(1, x, y).snapshot().type(answers).reading(0, 0, 0);
}

// Exit with the answer n, after a snapshot of its question.
ScriptedHost& exit_without_saving(ScriptedHost& h) {
    // The menu is opened here, as the argument is worked out before the click is added to the
    // script; callers must not open it themselves, unlike those that call `click_and_answer`
    // directly.
    return click_and_answer(open_menu(h), 500, exit_y, "n\r");
}

// One run of the whole program in a folder of its own. The script in `host` has to be complete
// before `start`, which runs the program through to its end; until then `status` is -1, so a run
// that never happened cannot pass for one that ended with 0.
struct Started {
    Folder folder;
    ScriptedHost host;
    int status = -1;
    void start(const std::vector<std::string>& arguments) {
        status = run_program(host, arguments, folder.root());
    }
    const Frame& last() const { return host.last_frame(); }
};

// The picture is found and loaded in every case, with an exit question that depends on the name.
// The three snapshots are the start screen, the screen after undo and the exit question.
TEST(CommandLinePicture, IsFoundAsTypedOrByLetterCase) {
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        std::string file;
        std::string exit_question;
    };
    // The last two names load their picture like the others but leave it unnamed, so the question
    // falls back to untitled.qpx.
    const std::vector<Case> cases = {
        // The question names the file as the disk spells it, as the title does.
        {"as typed, with blanks around it",
         {" ", "cat.qpx", " "},
         "cat.qpx",
         "Save changes in file cat.qpx? "},
        {"upper case on the disk", {"cat.qpx"}, "CAT.QPX", "Save changes in file CAT.QPX? "},
        {"each component by letter case",
         {"art/cat.qpx"},
         "Art/Cat.Qpx",
         "Save changes in file Art/Cat.Qpx? "},
        {"four characters", {"a.qp"}, "A.QP", "Save changes in file untitled.qpx? "},
        {"one character", {"a"}, "a", "Save changes in file untitled.qpx? "},
    };
    const Picture ten = sample_picture(10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Started run;
        run.folder.put(c.file, encode_picture(ten));
        run.host.reading(0, 0, 0).snapshot();
        click(run.host, 100, 450); // undo brings back the loaded picture itself
        run.host.snapshot();
        // A change, so that Exit asks.
        run.host.reading(2, 50, 10).reading(0, 0, 0);
        exit_without_saving(run.host);
        run.start(c.arguments);
        EXPECT_EQ(run.status, 0);
        // Status 0 alone does not tell how the run ended; input that did not run out shows that
        // Exit ended it.
        EXPECT_FALSE(run.host.script_exhausted());
        ASSERT_EQ(run.host.snapshots().size(), 3u);
        const Frame& started = run.host.snapshots()[0];
        EXPECT_EQ(shown_cells(started, 10), cell_values(ten));
        // Ten cells over 400 pixels are 40 wide, so a vertical line stands at x = 40, while y = 5
        // lies between the horizontal lines at 0 and 40.
        EXPECT_EQ(started.pixel(40, 5), 15) << "grid lines of size 10";
        // The frame starts at (409, 21) and is one pixel wider than the cells on each side, so for
        // ten cells its far corner is 409 + 11 = 420 across and 21 + 11 = 32 down. The pixel to
        // the right of that corner must be background.
        EXPECT_EQ(started.pixel(420, 32), 15) << "the preview frame of size 10";
        EXPECT_EQ(started.pixel(421, 32), 0);
        // Entry 0 of the sample palette is 65536 * 63, blue 63 with no red or green, so the
        // colours came from the file too.
        EXPECT_EQ(started.palette[0], (Rgb6{0, 0, 63}));
        EXPECT_EQ(row(started, 28), shown(""));
        EXPECT_EQ(shown_cells(run.host.snapshots()[1], 10), cell_values(ten)) << "after undo";
        EXPECT_EQ(row(run.host.snapshots()[2], 28), shown(c.exit_question));
    }
}

// A failed load must leave the screen of a start without arguments, apart from one message row,
// and must not touch the folder.
TEST(CommandLinePicture, ThatCannotBeLoadedStartsTheEmptyPictureAndSaysWhy) {
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        std::function<void(const Folder&)> prepare;
        std::string message;
        std::string exit_question;
    };
    // With its ending the name has 304 characters, more than the 255 bytes Linux file systems
    // commonly allow for one component, so opening it fails for its length and not because it is
    // missing.
    const std::string long_name(300, 'n');
    // Only the missing file keeps its name, and the saving test below creates a file under such a
    // name. The other three leave the picture unnamed.
    const std::vector<Case> cases = {
        {"a missing file keeps its name",
         {"cat.qpx"},
         nullptr,
         "File not found: cat.qpx",
         "Save changes in file cat.qpx? "},
        {"a file that is no picture",
         {"bad.qpx"},
         [](const Folder& f) { f.put("bad.qpx", {1}); },
         "Not a picture file: bad.qpx",
         "Save changes in file untitled.qpx? "},
        {"a directory",
         {"dir.qpx"},
         [](const Folder& f) { std::filesystem::create_directory(f / "dir.qpx"); },
         "Cannot open dir.qpx: is a directory",
         "Save changes in file untitled.qpx? "},
        {"a name too long",
         {long_name + ".qpx"},
         nullptr,
         "Cannot open nnnnnnnnnn...nnnnnn.qpx: name too long",
         "Save changes in file untitled.qpx? "},
    };
    // A run without arguments serves as the reference: its last frame is compared with each case's
    // start screen.
    Started plain;
    plain.host.reading(0, 0, 0);
    plain.start({});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Started run;
        if (c.prepare) c.prepare(run.folder);
        const std::set<std::string> entries_before = run.folder.entries();
        run.host.reading(0, 0, 0).snapshot();
        // A change, so that Exit asks.
        click(run.host, 465, 5);
        click(run.host, 50, 50);
        exit_without_saving(run.host);
        run.start(c.arguments);
        EXPECT_EQ(run.status, 0);
        ASSERT_EQ(run.host.snapshots().size(), 2u);
        const Frame& started = run.host.snapshots()[0];
        EXPECT_EQ(row(started, 28), shown(c.message));
        int differences = 0;
        // Rows are 16 pixels high and counted from 1, so the message in row 28 covers y 432 to
        // 447. Those lines are left out and everything else must match.
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                if ((y < 27 * 16 || y >= 28 * 16) &&
                    started.pixel(x, y) != plain.last().pixel(x, y))
                    ++differences;
        EXPECT_EQ(differences, 0) << "the start screen of no picture";
        // Pixels hold palette indexes, so two screens could agree in every pixel and still show
        // other colours; the palette needs a check of its own.
        EXPECT_EQ(started.palette, plain.last().palette);
        EXPECT_EQ(row(run.host.snapshots()[1], 28), shown(c.exit_question));
        EXPECT_EQ(run.folder.entries(), entries_before) << "nothing created, nothing changed";
    }
}

TEST(CommandLinePicture, SavingBackWritesTheFileItCameFrom) {
    struct Case {
        const char* what;
        std::string existing; // "" for none
        std::string written;
    };
    for (const Case& c : {Case{"found by letter case", "Art/Cat.Qpx", "Art/Cat.Qpx"},
                          Case{"missing: created as typed", "", "art/cat.qpx"}}) {
        SCOPED_TRACE(c.what);
        Started run;
        // The missing case needs this directory, as the save has to create a file inside it.
        std::filesystem::create_directory(run.folder / "art");
        if (!c.existing.empty()) {
            // With the lower-case directory gone, `put` creates `Art` and only a search by letter
            // case can lead to the file. Leaving `art` in place would give the typed path a
            // directory that matches exactly.
            std::filesystem::remove(run.folder / "art");
            run.folder.put(c.existing, encode_picture(sample_picture(10)));
        }
        click(run.host, 465, 5); // colour 4
        click(run.host, 50, 50);
        open_menu(run.host);
        // One answer is enough: the picture has its name from the command line, so the save asks
        // for none. Esc then leaves the menu.
        click_and_answer(run.host, 500, save_file_y, "y\r").key(keys::esc).reading(0, 0, 0);
        exit_without_saving(run.host);
        run.start({"art/cat.qpx"});
        EXPECT_EQ(run.status, 0);
        const auto entries = run.folder.entries();
        EXPECT_EQ(entries.size(), 2u) << "one directory, one file";
        ASSERT_TRUE(run.folder.has(c.written)) << c.written;
        const PictureDecoding saved = decode_picture(run.folder.get(c.written));
        ASSERT_TRUE(saved.picture);
        // The two cases differ in grid size. The loaded picture has 10 cells, a pitch of 40 and
        // the click in cell (1,1); the empty one has 20 cells, a pitch of 20 and the same click in
        // cell (2,2).
        const int pitch = 400 / saved.picture->grid_size();
        EXPECT_EQ(saved.picture->cell(50 / pitch, 50 / pitch), 4);
    }
}

// New goes back to the picture named on the command line, even after the work was saved under
// another name. The first of the four snapshots is the question of the save itself and is not
// checked.
TEST(CommandLinePicture, NewLoadsItAgain) {
    Started run;
    const Picture ten = sample_picture(10);
    run.folder.put("cat.qpx", encode_picture(ten));
    click(run.host, 465, 5); // colour 4
    click(run.host, 50, 50); // cell (1,1)
    open_menu(run.host);
    // The first answer agrees to save and the second gives the new name, typed without the ending
    // that the file on the disk gets.
    click_and_answer(run.host, 500, save_file_as_y, "y\rdog\r").key(keys::esc).reading(0, 0, 0);
    click(run.host, 50, 90); // a change after the save, so that New asks
    open_menu(run.host);
    click_and_answer(run.host, 500, new_y, "n\r");
    run.host.reading(0, 0, 0).snapshot();
    click(run.host, 465, 5);
    click(run.host, 50, 50);
    exit_without_saving(run.host);
    run.start({"cat.qpx"});
    EXPECT_EQ(run.status, 0);
    ASSERT_EQ(run.host.snapshots().size(), 4u);
    EXPECT_EQ(row(run.host.snapshots()[1], 28), shown("Save changes in file dog.qpx? "));
    EXPECT_EQ(shown_cells(run.host.snapshots()[2], 10), cell_values(ten));
    // The name went back along with the picture: after New the question speaks of cat.qpx, no
    // longer of dog.qpx.
    EXPECT_EQ(row(run.host.snapshots()[3], 28), shown("Save changes in file cat.qpx? "));
    EXPECT_EQ(decode_picture(run.folder.get("dog.qpx")).picture->cell(1, 1), 4);
    // The original is compared byte for byte, as neither the save under the other name nor New may
    // write to it.
    EXPECT_EQ(run.folder.get("cat.qpx"), encode_picture(ten));
}

// Each way to leave the picture is answered with yes, then the save fails. The program must go on
// with the picture intact until a second Exit is answered with no.
TEST(SaveChangesQuestion, AFailedSaveNeverEndsOrRestartsTheProgram) {
    struct Case {
        const char* what;
        std::function<void(ScriptedHost&)> ask; // Exit, New or a close
    };
    // Each case adds one snapshot, taken while its question waits, so the indexes below hold for
    // all three.
    const std::vector<Case> cases = {
        {"Exit", [](ScriptedHost& h) { h.reading(1, 500, exit_y).snapshot(); }},
        {"New", [](ScriptedHost& h) { h.reading(1, 500, new_y).snapshot(); }},
        // The request is noted at one pass and acted on at the next.
        {"a window close",
         [](ScriptedHost& h) { h.reading(0, 0, 0).close().reading(0, 0, 0).idle(0).snapshot(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Started run;
        click(run.host, 465, 5); // colour 4
        click(run.host, 50, 50);
        open_menu(run.host);
        c.ask(run.host);
        // No name yet: "untitled" is asked for at once; the name fails, an empty one gives up.
        run.host.type("y\rgone/x\r").idle(5).type("\r").reading(0, 0, 0);
        // The second snapshot is taken once the menu is closed, so it shows the state the failed
        // save left behind.
        run.host.key(keys::esc).reading(0, 0, 0).snapshot();
        exit_without_saving(run.host);
        run.start({});
        EXPECT_EQ(run.status, 0);
        EXPECT_FALSE(run.host.script_exhausted()) << "ended by the last Exit";
        ASSERT_EQ(run.host.snapshots().size(), 3u);
        EXPECT_EQ(row(run.host.snapshots()[0], 28), shown("Save changes in file untitled.qpx? "));
        const Frame& after = run.host.snapshots()[1];
        EXPECT_EQ(after.pixel(50, 50), 4) << "the picture is still there";
        EXPECT_EQ(after.pixel(500, 200), 0) << "the menu closed with Esc";
        EXPECT_EQ(row(after, 28), shown("What is filename ? "));
        // The directory in `gone/x` does not exist, and the failed save must not have created it
        // or left a partial file anywhere.
        EXPECT_TRUE(run.folder.entries().empty());
    }
}

} // namespace
} // namespace cellpaint::testing
