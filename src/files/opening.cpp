#include "files/opening.h"

#include <functional>
#include <optional>

#include "files/file_messages.h"
#include "files/png_pictures.h"
#include "files/saving.h"
#include "files/unsaved_changes.h"
#include "picture/program_state.h"
#include "picture/questions.h"
#include "picture/redraws.h"
#include "platform/code_page.h"
#include "platform/file_system.h"
#include "platform/numbers.h"
#include "platform/program_and_text.h"

namespace cellpaint {

namespace {

// The length of ".qpx": the command-line name is the argument without it.
constexpr std::size_t extension_length = 4;

// Up to `limit` bytes of `file`; where it cannot be read, the question row says why, naming
// it as `shown`.
FileStart read_for_loading(ProgramState& state, const std::string& file, const std::string& shown,
                           std::size_t limit) {
    FileStart start = read_file_start(state.platform.file_root, file, limit);
    if (start.missing)
        show_file_message(state, "File not found: ", shown);
    else if (!start.outcome)
        show_file_message(state, "Cannot open ", shown, ": " + start.outcome.reason());
    return start;
}

// The picture in a file; none once the question row has said why not.
std::optional<PictureDecoding> picture_in(ProgramState& state, const std::string& file,
                                          const std::string& shown) {
    const FileStart start = read_for_loading(state, file, shown, largest_picture_file_size);
    if (!start.outcome) return std::nullopt;
    PictureDecoding decoding = decode_picture(start.bytes);
    if (!decoding.picture) {
        show_file_message(state, "Not a picture file: ", shown);
        return std::nullopt;
    }
    return decoding;
}

// The picture in, cells first; a file cut off before its palette keeps the palette shown.
void take_picture(ProgramState& state, const PictureDecoding& decoding, const std::string& shown,
                  bool keep_for_undo) {
    load_picture_cells(state, *decoding.picture, keep_for_undo);
    if (decoding.palette_cut_off)
        show_file_message(state, "File is short: ", shown);
    else
        load_palette_block(state, decoding.picture->palette());
}

void open_palette(ProgramState& state, const std::string& file, const std::string& shown) {
    const FileStart start = read_for_loading(state, file, shown, palette_block_size);
    if (!start.outcome) return;
    const PaletteDecoding decoding = decode_palette(start.bytes);
    if (decoding.cut_off) {
        show_file_message(state, "File is short: ", shown);
    } else if (!decoding.palette) {
        show_file_message(state, "Not a palette file: ", shown);
    } else {
        // The colours change; the picture stays the one it was, under its own name.
        load_palette_block(state, *decoding.palette);
    }
}

// The picture of a PNG image, taken by the rules of every PNG import; none once the question
// row has said why not.
std::optional<PictureDecoding> png_picture_in(ProgramState& state, const std::string& file,
                                              const std::string& shown) {
    const FileStart start = read_for_loading(state, file, shown, largest_png_file + 1);
    if (!start.outcome) return std::nullopt;
    if (start.bytes.size() > largest_png_file) {
        show_file_message(state, "", shown, ": too large a file");
        return std::nullopt;
    }
    PngPicture png = png_to_picture(start.bytes);
    if (!png.picture) {
        show_file_message(state, "", shown, ": " + png.refusal);
        return std::nullopt;
    }
    PictureDecoding decoding;
    decoding.picture = std::move(png.picture);
    return decoding;
}

using PictureReader = std::optional<PictureDecoding> (*)(ProgramState&, const std::string&,
                                                         const std::string&);

// A picture from `file` in place of the picture shown, once the user has settled what becomes
// of that one; `name` then gives the document its name.
void replace_picture(ProgramState& state, PictureReader read, const std::string& file,
                     const std::string& shown, const std::function<void(Document&)>& name) {
    std::optional<PictureDecoding> decoding = read(state, file, shown);
    if (!decoding) return;
    // Only a picture that is there and taken replaces the one shown.
    switch (save_changes_prompt(state)) {
    case SaveChoice::kept:
        return;
    case SaveChoice::saved:
        // The save may have written the very file being opened.
        decoding = read(state, file, shown);
        if (!decoding) return;
        break;
    case SaveChoice::dropped:
        break;
    }
    name(state.document);
    take_picture(state, *decoding, shown, false);
    note_picture_saved(state);
}

// The extension of a file name in lower case: what kind of file a dropped one is.
std::string extension_of(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || name.find('/', dot) != std::string::npos) return "";
    return lower_case(name.substr(dot));
}

} // namespace

void load_picture_cells(ProgramState& state, const Picture& picture, bool keep_for_undo) {
    if (!state.edits.set_grid_size(picture.grid_size())) return;
    state.screen.fill_box(grid_area.top_left(), grid_area.bottom_right(), 0);
    draw_grid_lines(state.screen, state.picture());
    const int n = picture.grid_size();
    for (int x = 0; x < n; ++x)
        for (int y = 0; y < n; ++y) {
            const std::int16_t value = picture.cell(x, y);
            state.edits.set_cell(x, y, value);
            if (keep_for_undo) state.undo_cells[x][y] = value;
            // A value outside 0..15 shows in colour 15, as the screen draws any such colour.
            draw_cell(state.screen, state.picture(), x, y, value);
        }
}

void load_palette_block(ProgramState& state, const Palette& palette) {
    for (int k = 0; k < 16; ++k) {
        state.edits.set_palette_entry(k, palette[k]);
        state.screen.set_palette_entry(k, static_cast<std::int32_t>(round_half_even(palette[k])));
    }
}

void open_picture(ProgramState& state) {
    clear_prompt_row(state.console, question_row);
    const std::string type = ask_line_on_row(
        state, question_row, "Type of file: ",
        [](const std::string& word) {
            return word.empty() || word == "qpx" || word == "get" || word == "png";
        },
        "Type qpx, get or png");
    if (type.empty()) return;
    const std::string extension = "." + type;

    clear_prompt_row(state.console, question_row);
    const std::string name = state.console.ask_line("Enter filename: ");
    if (name.empty()) {
        // The picture stays but loses its name, so the next save asks for one.
        state.document.set_file_name("");
        return;
    }
    const std::string shown = name + extension;
    const std::string file = code_page_to_utf8(name) + extension;
    if (type == "get") {
        open_palette(state, file, shown);
        return;
    }
    if (type == "png") {
        // A picture that came from elsewhere has no name: the next save asks for one.
        replace_picture(state, png_picture_in, file, shown,
                        [](Document& document) { document.set_file_name(""); });
        return;
    }
    replace_picture(state, picture_in, file, shown,
                    [&](Document& document) { document.set_file_name(name); });
}

void open_dropped_file(ProgramState& state, const std::string& file) {
    const std::string shown = utf8_to_code_page(file.substr(file.rfind('/') + 1));
    const std::string extension = extension_of(file);
    if (extension == ".get") {
        open_palette(state, file, shown);
    } else if (extension == ".qpx") {
        // Saved back where it came from, as a picture named on the command line is.
        replace_picture(state, picture_in, file, shown, [&](Document& document) {
            document.set_file_name(shown.substr(0, shown.size() - extension.size()));
            document.path = file;
        });
    } else if (extension == ".png") {
        replace_picture(state, png_picture_in, file, shown,
                        [](Document& document) { document.set_file_name(""); });
    } else {
        show_file_message(state, "Not a picture file: ", shown);
    }
}

void load_startup_picture(ProgramState& state, const std::string& argument,
                          const std::string& typed) {
    // The two differ in letter case alone; anything else would be a caller's slip.
    const std::string& as_typed = typed.size() == argument.size() ? typed : argument;
    const std::string file = resolve_letter_case(state.platform.file_root, as_typed);
    const std::string shown = utf8_to_code_page(file);
    // An argument no longer than an extension has no name part.
    if (argument.size() > extension_length) {
        state.document.file_name =
            left_text(argument, static_cast<int>(argument.size() - extension_length));
        state.document.path = file;
    } else {
        state.document.set_file_name("");
    }
    const FileStart start = read_for_loading(state, file, shown, largest_picture_file_size);
    // A missing file keeps its name, so a save creates it; until then nothing is unsaved.
    if (start.missing) {
        note_picture_saved(state);
        return;
    }
    PictureDecoding decoding;
    if (start.outcome) decoding = decode_picture(start.bytes);
    if (!decoding.picture) {
        if (start.outcome) show_file_message(state, "Not a picture file: ", shown);
        // A file that cannot be read or is no picture is never overwritten by accident.
        state.document.set_file_name("");
        return;
    }
    take_picture(state, decoding, shown, true);
    note_picture_saved(state);
}

} // namespace cellpaint
