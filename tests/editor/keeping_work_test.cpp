// The ordinary ways a picture in the editor could be lost, each tried through the whole program
// as a user meets it: what the screen, the title and the files show afterwards.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "editor/startup.h"
#include "files/files_fixture.h"
#include "platform/keys.h"
#include "support/menu_script.h"
#include "support/program_run.h"
#include "support/screen_text.h"

namespace cellpaint::testing {
namespace {

namespace fs = std::filesystem;

// As in the tests below, files and the whole input script are queued first, then start runs the
// program through them, and the checks read what is left on the host and in the folder. The path
// begins with a slash, yet the file is expected beneath run.folder.
TEST(KeepingWork, APictureNamedByAPathIsSavedBackThere) {
    Program run;
    fs::create_directories(run.folder / "some/folder");
    run.folder.put("some/folder/cat.qpx", encode_picture(sample_picture(10)));
    colour(run.host, 4);
    click(run.host, 50, 90); // cell (1, 2) of 10, which holds 5
    open_menu(run.host);
    // Only the yes is scripted. A prompt for a name would find no answer here and use up the
    // readings meant for later steps.
    item(run.host, save_file_y, "y\r");
    close_menu(run.host);
    ctrl_end(run.host);
    run.start({"/some/folder/cat.qpx"});
    EXPECT_EQ(run.status, 0);
    EXPECT_FALSE(run.host.script_exhausted()) << "no name was asked for";
    const auto saved = decode_picture(run.folder.get("some/folder/cat.qpx")).picture;
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->cell(1, 2), 4);
    EXPECT_FALSE(run.folder.has("cat.qpx")) << "nothing written in the working folder";
    // The title carries the bare file name, without the folders it was opened from.
    EXPECT_EQ(run.host.titles().back(), "cat.qpx - cellpaint");
}

TEST(KeepingWork, TheSaveQuestionTakesOnlyAClearYesOrNo) {
    struct Case {
        const char* what;
        std::string answers;
        bool saved;
    };
    // The word after the yes is the name to save under, needed because the program started without
    // a file; keep becomes keep.qpx. A capital Y counts as yes too.
    const std::vector<Case> cases = {
        {"yes saves", "yes\rkeep\r", true},
        {"Enter alone asks again", "\ry\rkeep\r", true},
        {"another word asks again", "maybe\rY\rkeep\r", true},
        {"no discards", "no\r", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Program run;
        // The painted cell is what makes the program ask; without a change it ends at once, as the
        // next test shows.
        colour(run.host, 4);
        click(run.host, 30, 30);
        open_menu(run.host);
        item(run.host, exit_y, c.answers);
        run.start();
        EXPECT_EQ(run.status, 0);
        EXPECT_FALSE(run.host.script_exhausted()) << "ended after the answers";
        EXPECT_EQ(run.folder.has("keep.qpx"), c.saved);
    }
}

TEST(KeepingWork, AnUnchangedPictureEndsWithoutTheQuestion) {
    Program run;
    open_menu(run.host);
    // No answer follows the click on exit, so a question would run the script dry and fail the
    // check below.
    run.host.reading(1, 500, exit_y).reading(0, 0, 0);
    run.start();
    EXPECT_EQ(run.status, 0);
    EXPECT_FALSE(run.host.script_exhausted());
}

TEST(KeepingWork, OpenAsksBeforeItReplacesUnsavedWork) {
    struct Case {
        const char* what;
        std::string answers;
        bool replaced;
        bool saved;
    };
    // The answers are the kind of file, its name, and then the reply to the save question. The
    // missing file has no reply because the question comes only once there is a picture to bring
    // in.
    const std::vector<Case> cases = {
        {"no: the file's picture comes in", "qpx\rdiag\rn\r", true, false},
        {"yes: saved first, then replaced", "qpx\rdiag\ry\rmine\r", true, true},
        {"a missing file asks nothing", "qpx\rnone\r", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Program run;
        run.folder.put("diag.qpx", encode_picture(sample_picture(10)));
        colour(run.host, 4);
        for (int k = 0; k < 6; ++k)
            click(run.host, 30 + 20 * k, 30); // six cells of row 1
        open_menu(run.host);
        item(run.host, open_y, c.answers);
        close_menu(run.host).snapshot();
        // Ctrl+Z brings the earlier picture back after an Open.
        run.host.key(keys::ctrl('Z')).reading(0, 0, 0).snapshot();
        ctrl_end(run.host);
        run.start();
        EXPECT_EQ(run.status, 0);
        ASSERT_EQ(run.host.snapshots().size(), 2u);
        // The file's picture is 10 cells wide and the one painted at the start is 20, so the size
        // to read the screen with depends on whether it was replaced.
        const int n = c.replaced ? 10 : 20;
        std::vector<int> painted(400, 0);
        // Cells are listed column by column: x = 30 + 20 * k is column 1 + k, so the first click
        // in row 1 lands at index 1 * 20 + 1 = 21 and the last at 6 * 20 + 1 = 121.
        for (int k = 0; k < 6; ++k)
            painted[static_cast<std::size_t>((1 + k) * 20 + 1)] = 4;
        EXPECT_EQ(shown_cells(run.shot(0), n),
                  c.replaced ? cell_values(sample_picture(10)) : painted);
        // Only here is the Open the newest step. Where nothing was opened, the newest step is one
        // of the clicks, so Ctrl+Z has no Open to take back.
        if (c.replaced) {
            EXPECT_EQ(shown_cells(run.shot(1), 20), painted) << "after Ctrl+Z";
        }
        EXPECT_EQ(run.folder.has("mine.qpx"), c.saved);
    }
}

// The palette file shares its name with a picture, cat.qpx. If loading the palette also took over
// the name, the save that follows would write over that picture instead of dog.qpx.
TEST(KeepingWork, APaletteKeepsThePicturesName) {
    Program run;
    run.folder.put("dog.qpx", encode_picture(sample_picture(10)));
    run.folder.put("cat.qpx", encode_picture(sample_picture(4)));
    Bytes palette(64, 0);
    run.folder.put("cat.get", palette);
    open_menu(run.host);
    item(run.host, open_y, "get\rcat\r");
    item(run.host, save_file_y, "y\r");
    close_menu(run.host);
    ctrl_end(run.host);
    run.start({"dog.qpx"});
    EXPECT_EQ(run.folder.get("cat.qpx"), encode_picture(sample_picture(4))) << "left alone";
    const auto dog = decode_picture(run.folder.get("dog.qpx")).picture;
    ASSERT_TRUE(dog);
    EXPECT_EQ(dog->palette()[15], 0.0f) << "the palette went into the picture's own file";
}

TEST(KeepingWork, CopyPartAfterDimmensionCanBeUndone) {
    Program run;
    run.folder.put("pic.qpx", encode_picture(sample_picture(20)));
    open_menu(run.host);
    // The size typed is the one the picture already has, so both snapshots can be read as 20 x 20
    // = 400 cells.
    item(run.host, dimmension_y, "20\r");
    run.host.reading(1, 500, item_y(8)).reading(0, 0, 0); // Copy part of picture
    close_menu(run.host).snapshot();
    // Two menu commands have run, but a single Ctrl+Z has to bring the loaded picture back.
    run.host.key(keys::ctrl('Z')).reading(0, 0, 0).snapshot();
    ctrl_end(run.host);
    run.start({"pic.qpx"});
    ASSERT_EQ(run.host.snapshots().size(), 2u);
    EXPECT_EQ(shown_cells(run.shot(0), 20), std::vector<int>(400, 0)) << "the blank preview";
    EXPECT_EQ(shown_cells(run.shot(1), 20), cell_values(sample_picture(20))) << "after Ctrl+Z";
}

TEST(KeepingWork, StrokesThatLeaveTheGridReachItsEdge) {
    struct Case {
        const char* what;
        std::vector<PointerReading> path;
        std::vector<std::pair<int, int>> cells;
    };
    // Cells are 20 pixels wide, so x 315 is column 15 and 345 is column 17: column 16 is painted
    // only if the cells between two readings are filled in. Likewise 375 to 405 must cover column
    // 19, although no reading falls in it. The last case starts outside at 450 and still has to
    // paint from the edge inward to column 17.
    const std::vector<Case> cases = {
        {"out to the right",
         {{1, 315, 100}, {1, 345, 100}, {1, 375, 100}, {1, 405, 100}, {1, 435, 100}},
         {{15, 5}, {16, 5}, {17, 5}, {18, 5}, {19, 5}}},
        {"out at the bottom in one move",
         {{1, 100, 300}, {1, 100, 420}},
         {{5, 15}, {5, 16}, {5, 17}, {5, 18}, {5, 19}}},
        {"in from the right", {{1, 450, 100}, {1, 350, 100}}, {{17, 5}, {18, 5}, {19, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Program run;
        colour(run.host, 1);
        for (const PointerReading& r : c.path)
            run.host.reading(r.buttons, r.x, r.y);
        // The button is released before the snapshot, so the shot shows the finished stroke.
        run.host.reading(0, 0, 0).snapshot();
        ctrl_end(run.host);
        run.start();
        std::vector<int> want(400, 0);
        for (const auto& [column, row] : c.cells)
            want[static_cast<std::size_t>(column * 20 + row)] = 1;
        EXPECT_EQ(shown_cells(run.shot(0), 20), want);
    }
}

TEST(KeepingWork, AShortFileKeepsThePaletteShown) {
    // A 10 x 10 header with 120 bytes in all: the cells are cut off and no palette follows.
    Bytes file = encode_picture(sample_picture(10));
    file.resize(120);
    // A file can come in by two routes, the menu and the command line, and both must give the same
    // message and leave the palette alone.
    for (const bool from_menu : {false, true}) {
        SCOPED_TRACE(from_menu ? "opened from the menu" : "named on the command line");
        Program run;
        run.folder.put("short.qpx", file);
        if (from_menu) {
            open_menu(run.host);
            item(run.host, open_y, "qpx\rshort\r");
        }
        run.host.reading(0, 0, 0).snapshot();
        ctrl_end(run.host);
        run.start(from_menu ? std::vector<std::string>{} : std::vector<std::string>{"short.qpx"});
        ASSERT_EQ(run.host.snapshots().size(), 1u);
        const Frame& shot = run.shot(0);
        // The sixteen screen colours must still be the defaults, since the cut file has none to
        // offer.
        for (int k = 0; k < 16; ++k)
            EXPECT_EQ(shot.palette[k], unpacked_colour(default_palette[k])) << k;
        EXPECT_EQ(row(shot, 28), shown("File is short: short.qpx"));
        EXPECT_EQ(shot.pixel(10, 10), 0) << "cell (0, 0) read";
    }
}

// Names typed in the code page have to be converted both when writing, for the save, and when
// looking up a file, for the open.
TEST(KeepingWork, TypedNamesAreUtf8OnTheDisk) {
    // "café" as the keyboard types it: é is code 130 of the screen's code page.
    const std::string typed = "caf\x82";
    Program run;
    run.folder.put("thé.qpx", encode_picture(sample_picture(4)));
    colour(run.host, 4);
    click(run.host, 30, 30);
    open_menu(run.host);
    item(run.host, save_file_as_y, "y\r" + typed + "\r");
    // In a literal, a hex escape takes in all the hex digits that follow it; here the backslash of
    // the next escape ends it. No reply to a save question is scripted, as the picture has just
    // been saved.
    item(run.host, open_y, "qpx\rth\x82\r");
    close_menu(run.host);
    ctrl_end(run.host);
    run.start();
    EXPECT_TRUE(run.folder.has("café.qpx"));
    EXPECT_EQ(run.host.titles().back(), "thé.qpx - cellpaint") << "thé.qpx was found";
}

TEST(KeepingWork, ANameTheCodePageLacksShowsAStandInAndStillOpens) {
    Program run;
    run.folder.put("猫.qpx", encode_picture(sample_picture(10)));
    run.host.reading(0, 0, 0).snapshot();
    colour(run.host, 4);
    click(run.host, 30, 30);
    open_menu(run.host);
    // The snapshot sits between the click on exit and the typed answer, so it catches the question
    // while it waits.
    run.host.reading(1, 500, exit_y).snapshot().idle(0.1).type("n\r").reading(0, 0, 0);
    run.start({"猫.qpx"});
    ASSERT_EQ(run.host.snapshots().size(), 2u);
    EXPECT_EQ(shown_cells(run.shot(0), 10), cell_values(sample_picture(10)));
    // The name's one character takes three bytes in UTF-8 but must show as a single question mark.
    // The title, checked next, keeps the real character.
    EXPECT_EQ(row(run.shot(1), 28), shown("Save changes in file ?.qpx? "));
    EXPECT_EQ(run.host.titles().front(), "猫.qpx - cellpaint");
}

TEST(KeepingWork, TheTitleMarksAPictureThatIsNotInItsFile) {
    Program run;
    run.folder.put("cat.qpx", encode_picture(sample_picture(10)));
    // A directory already holds the name, so writing a file called dir.qpx cannot succeed.
    fs::create_directory(run.folder / "dir.qpx");
    open_menu(run.host);
    item(run.host, save_file_as_y, "y\rdir\r");
    close_menu(run.host);
    ctrl_end(run.host);
    run.start({"cat.qpx"});
    // Nothing was painted, yet the star is there: the title has taken the new name, and no file of
    // that name holds the picture.
    EXPECT_EQ(run.host.titles().back(), "dir.qpx* - cellpaint");
}

TEST(KeepingWork, OneSpellingOfTheNameEverywhere) {
    Program run;
    colour(run.host, 4);
    click(run.host, 30, 30);
    open_menu(run.host);
    run.host.reading(1, 500, new_y).snapshot().idle(0.1).type("n\r").reading(0, 0, 0);
    ctrl_end(run.host);
    // The folder has no newpic.qpx, so the name comes from the command line alone. The title and
    // the save question must spell it alike.
    run.start({"newpic.qpx"});
    EXPECT_EQ(run.host.titles().front(), "newpic.qpx - cellpaint");
    ASSERT_GE(run.host.snapshots().size(), 1u);
    EXPECT_EQ(row(run.shot(0), 28), shown("Save changes in file newpic.qpx? "));
}

// The grid area above the prompt rows as a frame shows it, for telling two pictures apart.
std::vector<std::uint8_t> grid_area_of(const Frame& frame) {
    std::vector<std::uint8_t> pixels;
    // Gives 401 x 400 = 160400 colour numbers, row by row, with x = 400 included. A changed
    // palette does not alter these numbers, so callers compare palettes separately.
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x <= 400; ++x)
            pixels.push_back(static_cast<std::uint8_t>(frame.pixel(x, y)));
    return pixels;
}

// Each case takes four snapshots: before the step, after it, after Ctrl+Z and after Ctrl+Y. Undo
// must match the first and redo the second, in both the grid and the palette.
TEST(UndoHistory, EveryKindOfStepIsUndoneAndRedone) {
    struct Case {
        // Also the exact text expected after "Undone: " and "Redone: ", so it must match the
        // program's own name for the step.
        std::string step;
        std::function<void(ScriptedHost&)> before; // what comes first, not undone
        std::function<void(ScriptedHost&)> action;
    };
    const auto none = [](ScriptedHost&) {};
    const auto in_menu = [](int y, std::string answers) {
        // Captured by value, because y and answers are gone by the time the returned function
        // runs.
        return [=](ScriptedHost& h) { close_menu(item(open_menu(h), y, answers)); };
    };
    const std::vector<Case> cases = {
        {"stroke", none,
         [](ScriptedHost& h) {
             // The button stays down over both readings, so the run from column 1 to column 7
             // counts as one step and one Ctrl+Z takes it all back.
             colour(h, 4).reading(1, 30, 30).reading(1, 150, 30).reading(0, 0, 0);
         }},
        {"erase", none,
         [](ScriptedHost& h) { h.reading(2, 30, 30).reading(2, 150, 90).reading(0, 0, 0); }},
        {"fill", none, [](ScriptedHost& h) { colour(h, 4).reading(3, 30, 30).reading(0, 0, 0); }},
        {"circle", none,
         [](ScriptedHost& h) {
             click(colour(h, 4), 445, 375);
             // The number is typed while the button is still down; the release comes after the
             // answer.
             h.reading(1, 100, 100).type("3\r").reading(0, 0, 0);
         }},
        {"palette entry", none,
         [](ScriptedHost& h) { h.reading(3, 470, 5).type("1\r2\r3\r").reading(0, 0, 0); }},
        {"undo strip", [](ScriptedHost& h) { colour(h, 4).reading(1, 30, 30).reading(0, 0, 0); },
         [](ScriptedHost& h) { click(h, 100, 450); }},
        {"Dimmension", none, in_menu(dimmension_y, "10\r")},
        {"Change color on screen", none, in_menu(change_colour_y, "3\r5\r")},
        // Copied while the preview still shows the colours from before the change.
        {"Copy part of picture",
         [](ScriptedHost& h) { item(open_menu(h), change_colour_y, "3\r5\r"); },
         [](ScriptedHost& h) { close_menu(h.reading(1, 500, item_y(8)).reading(0, 0, 0)); }},
        {"Open", none, in_menu(open_y, "qpx\rother\r")},
        {"Open", none, in_menu(open_y, "get\rpal\r")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        Program run;
        run.folder.put("pic.qpx", encode_picture(sample_picture(20)));
        run.folder.put("other.qpx", encode_picture(sample_picture(10)));
        run.folder.put("pal.get", Bytes(64, 0));
        run.host.reading(0, 0, 0);
        // Queued ahead of the first snapshot, so its effects belong to the state that undo must
        // return to.
        c.before(run.host);
        run.host.snapshot();
        c.action(run.host);
        run.host.snapshot().key(keys::ctrl('Z')).reading(0, 0, 0);
        run.host.snapshot().key(keys::ctrl('Y')).reading(0, 0, 0);
        run.host.snapshot();
        ctrl_end(run.host);
        run.start({"pic.qpx"});
        ASSERT_EQ(run.host.snapshots().size(), 4u);
        const Frame &before = run.shot(0), &after = run.shot(1), &undone = run.shot(2),
                    &redone = run.shot(3);
        // Without this check, a step that did nothing would pass the comparisons below. The
        // palette counts as well, since a new palette entry need not alter any cell.
        EXPECT_TRUE(grid_area_of(before) != grid_area_of(after) || before.palette != after.palette)
            << "the step changed the picture";
        EXPECT_EQ(grid_area_of(undone), grid_area_of(before));
        EXPECT_EQ(undone.palette, before.palette);
        EXPECT_EQ(grid_area_of(redone), grid_area_of(after));
        EXPECT_EQ(redone.palette, after.palette);
        // The notes the undo and the redo left, the last two.
        const auto& notes = run.host.notes();
        // Counted from the end, so that notes left by the earlier steps do not matter.
        ASSERT_GE(notes.size(), 2u);
        EXPECT_EQ(notes[notes.size() - 2].text, "Undone: " + c.step);
        EXPECT_EQ(notes.back().text, "Redone: " + c.step);
        EXPECT_EQ(notes.back().seconds, 3.0);
    }
}

TEST(UndoHistory, TheTitleFollowsThePictureBackToItsFile) {
    Program run;
    run.folder.put("pic.qpx", encode_picture(sample_picture(20)));
    colour(run.host, 4);
    click(run.host, 30, 30);
    click(run.host, 30, 70);
    // Two undos take back both clicks, and Ctrl+Shift+Z redoes the first of them.
    for (const Key key : {keys::ctrl('Z'), keys::ctrl('Z'), keys::ctrl_shift('Z')})
        run.host.key(key).reading(0, 0, 0);
    ctrl_end(run.host);
    run.start({"pic.qpx"});
    // Five actions give only three new titles, as one is recorded when the text changes. The first
    // click adds the star, the second click and the first undo leave it, the second undo reaches
    // the file's picture and removes it, and the redo puts it back.
    EXPECT_EQ(run.host.titles(),
              (std::vector<std::string>{"pic.qpx - cellpaint", "pic.qpx* - cellpaint",
                                        "pic.qpx - cellpaint", "pic.qpx* - cellpaint"}));
    ASSERT_EQ(run.host.notes().size(), 3u);
    EXPECT_EQ(run.host.notes()[2].text, "Redone: stroke");
}

TEST(UndoHistory, NewStartsAnEmptyHistory) {
    Program run;
    colour(run.host, 4);
    click(run.host, 30, 30);
    open_menu(run.host);
    // The n discards the painted cell, so no name is asked for.
    item(run.host, new_y, "n\r");
    run.host.reading(0, 0, 0).key(keys::ctrl('Z')).reading(0, 0, 0);
    ctrl_end(run.host);
    run.start();
    ASSERT_EQ(run.host.notes().size(), 1u);
    // Had the click stayed in the history, this note would read "Undone: stroke" instead.
    EXPECT_EQ(run.host.notes()[0].text, "Nothing to undo");
}

} // namespace
} // namespace cellpaint::testing
