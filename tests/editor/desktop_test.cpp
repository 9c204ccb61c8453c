// What a desktop user expects besides the menu: keys for its commands, a way out of every
// question, and a word in the title on what went wrong.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "editor/startup.h"
#include "files/files_fixture.h"
#include "platform/keys.h"
#include "support/menu_script.h"
#include "support/png_files.h"
#include "support/program_run.h"
#include "support/screen_text.h"

namespace cellpaint::testing {
namespace {

// Colour 4 into cell (1, 1): an unsaved change.
ScriptedHost& paint(ScriptedHost& h) {
    // The pixel falls in that cell only on a 20 x 20 grid, as 30 / 20 = 1. A picture of another
    // size takes the paint elsewhere.
    return click(colour(h, 4), 30, 30);
}

// Each run paints first, because New and Exit ask their question only over unsaved work. The
// snapshot is taken while the question waits; Esc then leaves it, so that the closing Ctrl+End
// reaches the editing loop and not the answer.
TEST(Shortcuts, RunTheirMenuCommandsWithoutTheMenu) {
    struct Case {
        const char* what;
        Key key;
        std::string question; // row 28 while it waits
    };
    const std::vector<Case> cases = {
        {"Ctrl+S", keys::ctrl('S'), "Save File (Y/N) ? "},
        {"Ctrl+Shift+S", keys::ctrl_shift('S'), "Save File (Y/N) ? "},
        {"Ctrl+O", keys::ctrl('O'), "Type of file: "},
        {"Ctrl+N", keys::ctrl('N'), "Save changes in file pic.qpx? "},
        {"Ctrl+Q", keys::ctrl('Q'), "Save changes in file pic.qpx? "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Program run;
        run.folder.put("pic.qpx", encode_picture(sample_picture(20)));
        paint(run.host);
        run.host.key(c.key).reading(0, 0, 0).snapshot();
        run.host.key(keys::esc).reading(0, 0, 0);
        ctrl_end(run.host);
        run.start({"pic.qpx"});
        ASSERT_EQ(run.host.snapshots().size(), 1u);
        EXPECT_EQ(row(run.shot(0), 28), shown(c.question));
        EXPECT_LT(run.host.now(), 1.0) << "none of the menu's pauses";
        // Ctrl+End must be what ended the run. A program stuck in a question would use up the
        // script instead.
        EXPECT_FALSE(run.host.script_exhausted());
    }
}

TEST(Shortcuts, SaveAPicture) {
    Program run;
    run.folder.put("pic.qpx", encode_picture(sample_picture(20)));
    paint(run.host);
    // One "y" is enough: the picture came from pic.qpx, so no name question follows.
    run.host.key(keys::ctrl('S')).reading(0, 0, 0).type("y\r").reading(0, 0, 0);
    ctrl_end(run.host);
    run.start({"pic.qpx"});
    Picture want = sample_picture(20);
    want.set_cell(1, 1, 4);
    EXPECT_EQ(run.folder.get("pic.qpx"), encode_picture(want));
    EXPECT_EQ(run.host.notes().back().text, "Saved pic.qpx");
}

TEST(Shortcuts, AreDroppedWhileTheMenuIsOpen) {
    Program run;
    paint(run.host);
    open_menu(run.host);
    // The first snapshot shows that the open menu does not start the save question. After Esc has
    // closed the menu, the second shows that the key was not queued and acted on late.
    run.host.idle(0.1).key(keys::ctrl('S')).reading(0, 0, 0).snapshot();
    run.host.key(keys::esc).reading(0, 0, 0);
    run.host.reading(0, 0, 0).snapshot();
    ctrl_end(run.host);
    run.start();
    ASSERT_EQ(run.host.snapshots().size(), 2u);
    EXPECT_EQ(row(run.shot(0), 28), shown(""));
    EXPECT_EQ(row(run.shot(1), 28), shown("")) << "nor kept for later";
}

TEST(Shortcuts, AreCharactersOfTheAnswerWhileAQuestionWaits) {
    Program run;
    paint(run.host);
    open_menu(run.host);
    // Ctrl+S followed by Enter is an answer that is not a number, so the size is asked for again
    // and the "10" typed next is taken. Had the shortcut worked here, a save question would have
    // appeared instead.
    run.host.reading(1, 500, dimmension_y).idle(0.1).key(keys::ctrl('S')).type("\r").snapshot();
    run.host.type("10\r").reading(0, 0, 0);
    close_menu(run.host);
    ctrl_end(run.host);
    run.start();
    ASSERT_EQ(run.host.snapshots().size(), 1u);
    EXPECT_EQ(row(run.shot(0), 29), shown("Redo from start")) << "Ctrl+S typed a character";
    EXPECT_FALSE(run.host.script_exhausted());
}

// Esc on an empty answer leaves every question: nothing is written or changed, the rows of the
// question are blank again, and the program goes on where the question was asked.
TEST(LeavingAQuestion, EscOnAnEmptyAnswerLeavesEveryQuestion) {
    // A case scripts only the way to its question. The loop below adds the Esc that leaves it,
    // closes the menu where one is open, and checks the state afterwards the same way for all of
    // them.
    struct Case {
        const char* what;
        std::function<void(ScriptedHost&)> before_leaving; // up to the question left
        bool in_menu;                                      // the menu is open when it is left
        bool named = true; // the picture is pic.qpx from the command line, else untitled
    };
    // Returns a script that picks the menu item at height y and types the answers leading to the
    // question under test. The inner lambda copies y and answers, since it runs after this call
    // has returned and references to them would dangle.
    const auto menu_item = [](int y, std::string answers) {
        return [=](ScriptedHost& h) { item(open_menu(h), y, answers); };
    };
    // The name question of Save File and of Exit comes up only for a picture without a name, hence
    // the unnamed runs. In the palette cases both buttons on the colour bar at x = 470 open entry
    // (470 - 401) / 15 = 4, which asks for blue, then green, then red; leaving at red must also
    // drop the two values already typed.
    const std::vector<Case> cases = {
        {"Save File's question", menu_item(save_file_y, ""), true},
        {"Save File's name question", menu_item(save_file_y, "y\r"), true, false},
        {"Save File As's name question", menu_item(save_file_as_y, "y\r"), true},
        {"a name question after a refused name", menu_item(save_file_as_y, "y\ra.b\r"), true},
        {"Exit's question", menu_item(exit_y, ""), true},
        {"Exit's name question", menu_item(exit_y, "y\r"), true, false},
        {"New's question", menu_item(new_y, ""), true},
        {"Open's type", menu_item(open_y, ""), true},
        {"Open's name", menu_item(open_y, "qpx\r"), true},
        {"Open's question before it replaces", menu_item(open_y, "qpx\rother\r"), true},
        {"Dimmension", menu_item(dimmension_y, "7\r"), true},
        {"Change color's first colour", menu_item(change_colour_y, ""), true},
        {"Change color's second colour", menu_item(change_colour_y, "3\r"), true},
        {"the blue of a palette entry", [](ScriptedHost& h) { h.reading(3, 470, 5); }, false},
        {"the red of a palette entry",
         [](ScriptedHost& h) { h.reading(3, 470, 5).idle(0.1).type("1\r2\r"); }, false},
        {"the radius", [](ScriptedHost& h) { click(h, 445, 375).reading(1, 100, 100); }, false},
        {"the question of a window close", [](ScriptedHost& h) { h.close().reading(0, 0, 0); },
         false},
        {"Ctrl+S's question", [](ScriptedHost& h) { h.key(keys::ctrl('S')).reading(0, 0, 0); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Program run;
        run.folder.put("pic.qpx", encode_picture(sample_picture(20)));
        run.folder.put("other.qpx", encode_picture(sample_picture(10)));
        paint(run.host).snapshot();
        c.before_leaving(run.host);
        run.host.idle(0.1).key(keys::esc).reading(0, 0, 0);
        // Leaving a question asked from the menu leads back to the menu, so a second Esc is needed
        // to close it.
        if (c.in_menu) run.host.key(keys::esc).reading(0, 0, 0);
        run.host.reading(0, 0, 0).snapshot();
        // The program goes on: a stroke still paints.
        click(run.host, 30, 70).reading(0, 0, 0).snapshot();
        ctrl_end(run.host);
        // Taken before the program starts, so a file written at any point of the run shows up in
        // the comparison.
        const auto files_before = run.folder.entries();
        run.start(c.named ? std::vector<std::string>{"pic.qpx"} : std::vector<std::string>{});
        EXPECT_EQ(run.status, 0);
        EXPECT_FALSE(run.host.script_exhausted());
        ASSERT_EQ(run.host.snapshots().size(), 3u);
        const Frame &before = run.shot(0), &left = run.shot(1);
        // These rows hold the picture, the preview, the colour bar and the tool panel. The prompt
        // rows further down are checked as text below.
        for (int y = 0; y < 400; ++y)
            for (int x = 0; x < 640; ++x)
                ASSERT_EQ(left.pixel(x, y), before.pixel(x, y)) << "(" << x << "," << y << ")";
        EXPECT_EQ(left.palette, before.palette);
        // Row 27 begins under the colour swatch.
        EXPECT_EQ(text_at(left.pixels.data(), 27, 4, prompt_columns - 3),
                  std::string(prompt_columns - 3, ' '));
        for (int r = 28; r <= 29; ++r)
            EXPECT_EQ(row(left, r), shown("")) << "row " << r;
        EXPECT_EQ(run.shot(2).pixel(30, 70), 4) << "the editing loop went on";
        EXPECT_EQ(run.folder.entries(), files_before) << "nothing written";
        EXPECT_EQ(run.folder.get("pic.qpx"), encode_picture(sample_picture(20)));
        // The star stays because the painted cell is still unsaved: leaving a save question must
        // neither save nor count as saved.
        EXPECT_EQ(run.host.titles().back(),
                  c.named ? "pic.qpx* - cellpaint" : "untitled* - cellpaint")
            << "the name is as it was";
    }
}

TEST(LeavingAQuestion, EscOnALineWithTextOnlyEmptiesIt) {
    Program run;
    paint(run.host);
    open_menu(run.host);
    // The type answer "qp" is emptied, then Enter gives the empty answer: Open gives up.
    run.host.reading(1, 500, open_y).idle(0.1).type("qp").key(keys::esc).snapshot();
    // Enter leads back to the open menu, so the Esc after it closes the menu and does not answer a
    // question.
    run.host.type("\r").reading(0, 0, 0).key(keys::esc).reading(0, 0, 0);
    ctrl_end(run.host);
    run.start();
    ASSERT_EQ(run.host.snapshots().size(), 1u);
    EXPECT_EQ(row(run.shot(0), 28), shown("Type of file: "));
    EXPECT_FALSE(run.host.script_exhausted());
}

TEST(TitleHints, SayWhyAnAnswerWasRefused) {
    struct Case {
        const char* what;
        std::function<void(ScriptedHost&)> script;
        std::string hint;
    };
    // Each script follows the refused answer with ones that are accepted, or with an empty one
    // that gives up, so the run gets past the question. The palette case types four numbers for
    // three components because 64 is asked for again. Exit needs the painted cell, as it asks
    // nothing over saved work.
    const std::vector<Case> cases = {
        {"a name with a dot",
         [](ScriptedHost& h) { item(open_menu(h), save_file_as_y, "y\ra.b\rok\r"); },
         "Names are 1 to 8 characters, without a dot"},
        {"a component over 63",
         [](ScriptedHost& h) { h.reading(3, 470, 5).idle(0.1).type("64\r1\r2\r3\r"); },
         "Red, green and blue are 0 to 63"},
        {"a size that does not divide 400",
         [](ScriptedHost& h) { item(open_menu(h), dimmension_y, "7\r10\r"); },
         "Sizes: 2, 4, 5, 8, 10, 16, 20, 25, 40, 50, 80, 100"},
        {"another type of file", [](ScriptedHost& h) { item(open_menu(h), open_y, "bmp\r\r"); },
         "Type qpx, get or png"},
        {"neither yes nor no", [](ScriptedHost& h) { item(open_menu(paint(h)), exit_y, "x\rn\r"); },
         "Answer y or n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Program run;
        c.script(run.host);
        run.host.reading(0, 0, 0);
        ctrl_end(run.host);
        run.start();
        // The whole list of notes is searched, because the steps after the refusal may add notes
        // of their own.
        bool told = false;
        for (const auto& note : run.host.notes())
            told = told || (note.text == c.hint && note.seconds == 3.0);
        EXPECT_TRUE(told);
    }
}

TEST(TitleHints, TheCircleToolAsksForItsCentre) {
    Program run;
    // (445, 375) lies in the tool area and starts the circle tool; (100, 100) is then the centre
    // it waits for.
    click(run.host, 445, 375).snapshot().reading(1, 100, 100).type("3\r").reading(0, 0, 0);
    ctrl_end(run.host);
    run.start();
    const auto& notes = run.host.notes();
    ASSERT_GE(notes.size(), 2u);
    EXPECT_EQ(notes[0].text, "Circle: click the centre");
    EXPECT_EQ(notes[1].text, "") << "the note ends with the centre's press";
}

// A window system hands over absolute names; the run's folder is "/" for the program.
TEST(DroppedFiles, OpenAsOpenDoes) {
    // The row shows whether the drop asked or complained, the title which name the picture now
    // has, and `replaced` whether its cells are on the screen. A palette drop is the case where
    // the drop works and the picture still stays.
    struct Case {
        const char* what;
        std::function<void(Program&)> script;
        std::string row;   // row 28 after the drop
        std::string title; // the last title
        bool replaced;     // the dropped picture is shown
    };
    // Builds the script of a plain drop, with a painted cell first if `unsaved`. The name is
    // copied into the returned function, which runs only later in the loop.
    const auto drop = [](std::string name, bool unsaved) {
        return [=](Program& run) {
            if (unsaved) paint(run.host);
            run.host.drop("/" + name).reading(0, 0, 0);
        };
    };
    // "pal.GET" checks that the ending is recognised in capitals. In the last case only the later
    // drop may take effect: had notes.txt been handled as well, row 28 would carry its message in
    // place of the answered size question.
    const std::vector<Case> cases = {
        {"a picture", drop("cat.qpx", false), "", "cat.qpx - cellpaint", true},
        {"a picture over unsaved work asks first",
         [](Program& run) {
             paint(run.host).drop("/cat.qpx").reading(0, 0, 0).idle(0.1).type("n\r");
             run.host.reading(0, 0, 0);
         },
         "Save changes in file untitled.qpx? n", "cat.qpx - cellpaint", true},
        {"a palette keeps the picture and its name", drop("pal.GET", true), "",
         "untitled* - cellpaint", false},
        {"another kind of file", drop("notes.txt", false), "Not a picture file: notes.txt",
         "untitled - cellpaint", false},
        {"a missing picture", drop("gone.qpx", false), "File not found: gone.qpx",
         "untitled - cellpaint", false},
        {"a drop while a question waits comes after it, the later of two",
         [](Program& run) {
             item(open_menu(run.host), dimmension_y, "");
             run.host.drop("/notes.txt").drop("/cat.qpx");
             run.host.type("20\r").reading(0, 0, 0).key(keys::esc).reading(0, 0, 0);
             run.host.reading(0, 0, 0);
         },
         "Dimmension of pole ? 20", "cat.qpx - cellpaint", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Program run;
        run.folder.put("cat.qpx", encode_picture(sample_picture(10)));
        run.folder.put("pal.GET", Bytes(64, 0));
        run.folder.put("notes.txt", Bytes{'h', 'i'});
        c.script(run);
        run.host.reading(0, 0, 0).snapshot();
        ctrl_end(run.host);
        run.start();
        ASSERT_EQ(run.host.snapshots().size(), 1u);
        const Frame& shot = run.shot(0);
        EXPECT_EQ(row(shot, 28), shown(c.row));
        EXPECT_EQ(run.host.titles().back(), c.title);
        // A 10 x 10 picture has 40-pixel cells, so x = 20 is inside its first cell. On the 20 x 20
        // picture the program starts with, the same pixel is on a grid line.
        EXPECT_EQ(shot.pixel(20, 5) != 15, c.replaced) << "no grid line of 20 x 20 at x = 20";
    }
}

TEST(DroppedFiles, ADroppedPictureIsAStepAndIsSavedBackToItsFile) {
    Program run;
    run.folder.put("cat.qpx", encode_picture(sample_picture(10)));
    run.host.drop("/cat.qpx").reading(0, 0, 0);
    paint(run.host);
    run.host.key(keys::ctrl('S')).reading(0, 0, 0).idle(0.1).type("y\r").reading(0, 0, 0);
    // The first Ctrl+Z takes back the painted cell and the second the drop itself. The save in
    // between must not end the undo steps, and undoing must not touch the file, which is compared
    // with the painted picture below.
    run.host.key(keys::ctrl('Z')).reading(0, 0, 0).key(keys::ctrl('Z')).reading(0, 0, 0);
    run.host.reading(0, 0, 0).snapshot();
    ctrl_end(run.host);
    run.start();
    Picture painted = sample_picture(10);
    painted.set_cell(0, 0, 4); // (30, 30) is cell (0, 0) of 10
    EXPECT_EQ(run.folder.get("cat.qpx"), encode_picture(painted));
    ASSERT_EQ(run.host.snapshots().size(), 1u);
    EXPECT_EQ(run.shot(0).pixel(20, 5), 15) << "back to the 20 x 20 picture before the drop";
}

TEST(PngPicturesOpen, FromTheMenuOrDroppedByTheRulesOfTheImport) {
    // A 4 x 4 image of two colours: red in column 0, the rest white.
    std::vector<std::uint32_t> pixels(16, 0xFFFFFF);
    // Row by row storage puts column 0 at the indexes 0, 4, 8 and 12.
    for (int y = 0; y < 4; ++y)
        pixels[static_cast<std::size_t>(y * 4)] = 0xFF0000;
    // The last byte is the alpha value: 0x80 is neither clear nor opaque, which the import
    // refuses.
    std::vector<std::uint32_t> see_through(16, 0xFFFFFF80);
    struct Case {
        const char* what;
        std::function<void(ScriptedHost&)> open;
        bool taken;
        std::string row; // row 28 afterwards
    };
    const std::vector<Case> cases = {
        {"Open with the type png",
         [](ScriptedHost& h) { close_menu(item(open_menu(h), open_y, "png\rimg\r")); }, true,
         "Enter filename: img"},
        {"a dropped PNG", [](ScriptedHost& h) { h.drop("/img.png").reading(0, 0, 0); }, true, ""},
        {"a PNG the import refuses",
         [](ScriptedHost& h) { close_menu(item(open_menu(h), open_y, "png\rclear\r")); }, false,
         "clear.png: partly transparent pixels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Program run;
        run.folder.put("img.png", rgb_png(4, 4, pixels));
        run.folder.put("clear.png", rgb_png_with_alpha(4, 4, see_through));
        c.open(run.host);
        run.host.reading(0, 0, 0).snapshot();
        // A picture from a PNG has no name: saving asks for one.
        run.host.key(keys::ctrl('S')).reading(0, 0, 0).idle(0.1).type("y\r").snapshot();
        run.host.key(keys::esc).reading(0, 0, 0);
        ctrl_end(run.host);
        run.start();
        ASSERT_EQ(run.host.snapshots().size(), 2u);
        const Frame& opened = run.shot(0);
        EXPECT_EQ(row(opened, 28), shown(c.row));
        // With 100-pixel cells (150, 50) is in cell (1, 0). After a refused import it is still
        // cell (7, 2) of the empty 20 x 20 picture, hence 0.
        EXPECT_EQ(opened.pixel(150, 50), c.taken ? 1 : 0) << "cell (1, 0): white is entry 1";
        EXPECT_EQ(opened.pixel(20, 5) != 15, c.taken) << "no grid line of 20 x 20 at x = 20";
        if (c.taken) {
            // Red is in cell (0, 0) and holds entry 0. Components go from 8 to 6 bits, so 255
            // becomes 63.
            EXPECT_EQ(opened.palette[0], (Rgb6{63, 0, 0}));
            EXPECT_EQ(opened.palette[1], (Rgb6{63, 63, 63}));
            EXPECT_EQ(row(run.shot(1), 28), shown("What is filename :? "));
        }
        // No star either: a picture just taken from a PNG does not count as unsaved work, although
        // it has no file of its own.
        EXPECT_EQ(run.host.titles().back(), "untitled - cellpaint");
    }
}

} // namespace
} // namespace cellpaint::testing
