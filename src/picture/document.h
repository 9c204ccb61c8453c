#pragma once

// What the program knows of the picture's file: its name, the bytes of its last save or load,
// and what an abrupt end needs to know to keep what would be lost.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cellpaint {

struct Document {
    // Without the extension; "" while the picture has none.
    std::string file_name;
    // The letters of `file_name` as typed, kept only while the name came from the command line,
    // which hands it over upper-cased: saving it back then finds the file by letter case.
    std::optional<std::string> file_name_as_typed;
    // A name used exactly as it is, as every name is but the command line's.
    void set_file_name(std::string name) {
        file_name = std::move(name);
        file_name_as_typed.reset();
    }

    // The picture as its file's bytes when it was last saved or loaded (at start, the empty
    // picture's); empty until start-up has set it.
    std::vector<std::uint8_t> saved_picture;
    // A recovered picture is in no file of the user's until it is saved.
    bool saved_nowhere = false;
    // The user agreed to drop the picture (Exit after its save question), or it was kept for
    // recovery already: an abrupt end keeps nothing more.
    bool loss_agreed = false;
    bool kept_for_recovery = false;
};

} // namespace cellpaint
