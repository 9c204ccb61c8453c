#pragma once

// What the program knows of the picture's file: its name, the bytes of its last save or load,
// and what an abrupt end needs to know to keep what would be lost.
//
// Names typed at a question are code-page text, as the screen shows them; the file system's
// names are UTF-8. A name goes from the one to the other only here and where it is shown.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cellpaint {

struct Document {
    // Without the extension; "" while the picture has none. A command-line picture's is the
    // argument less its last four characters, upper-cased as the command tail is.
    std::string file_name;
    // A picture named on the command line: the file it was read from (or is to be created as),
    // as the file system spells it. Saving writes it back there, whatever the name looks like.
    std::optional<std::string> path;
    // A name typed at a question, used exactly as it is.
    void set_file_name(std::string name) {
        file_name = std::move(name);
        path.reset();
    }

    // The file a save writes, UTF-8: the path, or the name with ".qpx"; "" without a name.
    std::string target() const;
    // The file's name as the screen shows it: the path or the name with ".qpx", in the code
    // page; "" without a name.
    std::string shown_name() const;
    // The last part of the target, for the window title: "" without a name.
    std::string title_name() const;

    // The picture as its file's bytes when it was last saved or loaded (at start, the empty
    // picture's), and the file it was saved to or loaded from; empty until start-up has set
    // them.
    std::vector<std::uint8_t> saved_picture;
    std::string saved_target;
    // A recovered picture is in no file of the user's until it is saved.
    bool saved_nowhere = false;
    // The user agreed to drop the picture (Exit after its save question), or it was kept for
    // recovery already: an abrupt end keeps nothing more.
    bool loss_agreed = false;
    bool kept_for_recovery = false;
};

} // namespace cellpaint
