// What counts as an unsaved change: the bytes a save would write against those of the last
// save or load, nothing else.

#include "files/unsaved_changes.h"

#include <gtest/gtest.h>

#include <functional>

#include "files/files_fixture.h"

namespace cellpaint::testing {
namespace {

// The state is compared with the one last noted as saved, so a change that is undone no longer
// counts, nor does a cell that the file would not hold. The name counts as well as the bytes.
TEST(UnsavedChanges, AreTheBytesASaveWouldWrite) {
    struct Case {
        const char* what;
        std::function<void(ProgramState&)> change;
        bool changed;
    };
    const std::vector<Case> cases = {
        {"nothing", [](ProgramState&) {}, false},
        {"a cell", [](ProgramState& s) { s.edits.set_cell(3, 4, 7); }, true},
        {"the last cell", [](ProgramState& s) { s.edits.set_cell(19, 19, 1); }, true},
        {"a cell changed and changed back",
         [](ProgramState& s) {
             s.edits.set_cell(3, 4, 7);
             // Cells start at 0 here, so this restores the saved bytes.
             s.edits.set_cell(3, 4, 0);
         },
         false},
        {"a cell beyond the picture's size, which no file holds",
         [](ProgramState& s) { s.edits.set_cell(20, 0, 5); }, false},
        {"a palette entry", [](ProgramState& s) { s.edits.set_palette_entry(15, 0); }, true},
        {"a palette entry of negative zero, another value in the file",
         [](ProgramState& s) { s.edits.set_palette_entry(0, -0.0f); }, true},
        {"the grid size", [](ProgramState& s) { ASSERT_TRUE(s.edits.set_grid_size(10)); }, true},
        // Under another name the picture is in no file of that name.
        {"the name alone", [](ProgramState& s) { s.document.set_file_name("other"); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FileSession session;
        // Without a noted state there is nothing to compare with, and the answer is no rather than
        // yes.
        EXPECT_FALSE(has_unsaved_changes(session.state)) << "nothing known before start-up";
        note_picture_saved(session.state);
        c.change(session.state);
        EXPECT_EQ(has_unsaved_changes(session.state), c.changed);
        // Makes the changed state the new reference, so the same picture now counts as saved.
        note_picture_saved(session.state);
        EXPECT_FALSE(has_unsaved_changes(session.state)) << "once saved";
    }
}

TEST(UnsavedChanges, TheTitleNamesThePictureAndMarksChanges) {
    struct Case {
        const char* what;
        std::function<void(ProgramState&)> name;
        std::string title;
    };
    const std::vector<Case> cases = {
        {"no name", [](ProgramState&) {}, "untitled - cellpaint"},
        {"a typed name", [](ProgramState& s) { s.document.set_file_name("cat"); },
         "cat.qpx - cellpaint"},
        {"a command-line name, as typed",
         [](ProgramState& s) {
             // The two differ in case and folder to show which one the title uses: the last part
             // of the path, "Cat.qpx", and not the name.
             s.document.file_name = "ART/CAT";
             s.document.path = "art/Cat.qpx";
         },
         "Cat.qpx - cellpaint"},
        {"a name ending in a slash", [](ProgramState& s) { s.document.set_file_name("art/"); },
         ".qpx - cellpaint"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FileSession session;
        c.name(session.state);
        // Noted after the naming, because a new name alone would already count as a change and put
        // the star in the title.
        note_picture_saved(session.state);
        EXPECT_EQ(window_title(session.state), c.title);
        session.state.edits.set_cell(0, 0, 1);
        std::string changed = c.title;
        // The star goes right behind the file name: "cat.qpx - cellpaint" becomes "cat.qpx* -
        // cellpaint".
        changed.insert(changed.find(" - "), "*");
        EXPECT_EQ(window_title(session.state), changed);
    }
}

// Five calls send three titles. A repeated call with the same text sends nothing, so it can be
// made often without troubling the host.
TEST(UnsavedChanges, TheTitleIsSentOnlyWhenItChanges) {
    FileSession session;
    note_picture_saved(session.state);
    show_window_title(session.state);
    show_window_title(session.state);
    session.state.edits.set_cell(1, 1, 2);
    show_window_title(session.state);
    show_window_title(session.state);
    // Puts the cell back to its saved value, so the star disappears without a save.
    session.state.edits.set_cell(1, 1, 0);
    show_window_title(session.state);
    EXPECT_EQ(session.host.titles(),
              (std::vector<std::string>{"untitled - cellpaint", "untitled* - cellpaint",
                                        "untitled - cellpaint"}));
}

} // namespace
} // namespace cellpaint::testing
