#include "files/recovery.h"

#include <cstdio>
#include <tuple>

#include "files/file_messages.h"
#include "files/opening.h"
#include "files/picture_file.h"
#include "files/unsaved_changes.h"
#include "picture/program_state.h"
#include "platform/file_system.h"

namespace cellpaint {

namespace {

constexpr std::string_view extension = ".qpx";
constexpr unsigned private_file = 0600;

constexpr std::size_t stamp_length = 15; // YYYYMMDD-HHMMSS

// Whether the name is one the program gives its recovery files: the prefix, a time stamp,
// maybe "-N", and the extension.
bool recovery_name(std::string_view name) {
    const std::string_view prefix = recovery_prefix;
    if (!name.starts_with(prefix) || !name.ends_with(extension)) return false;
    name = name.substr(prefix.size(), name.size() - prefix.size() - extension.size());
    if (name.size() < stamp_length || name.size() == stamp_length + 1) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (!(i == 8 || i == stamp_length ? c == '-' : c >= '0' && c <= '9')) return false;
    }
    return true;
}

// Files of the same moment come in the order of their names: the time stamp, then the number
// behind it, none before "-2"; digits without leading zeros order by length first.
auto newness(const DirectoryEntry& entry) {
    const std::string_view name = entry.name;
    const std::size_t start = std::string_view(recovery_prefix).size();
    const std::string_view stamp = name.substr(start, stamp_length);
    const std::string_view number =
        name.substr(start + stamp_length, name.size() - extension.size() - start - stamp_length);
    return std::make_tuple(entry.modified_ns, stamp, number.size(), number);
}

} // namespace

void keep_unsaved_picture(ProgramState& state) noexcept {
    try {
        const auto& directory = state.platform.recovery_directory;
        Document& document = state.document;
        if (!directory || document.loss_agreed || document.kept_for_recovery ||
            !has_unsaved_changes(state))
            return;
        document.kept_for_recovery = true;
        FileOutcome outcome = make_private_directories(*directory);
        NewFile file;
        if (outcome) {
            const std::vector<std::uint8_t> bytes = encode_picture(state.picture());
            file = write_new_file(*directory, recovery_prefix + local_timestamp(seconds_now()),
                                  std::string(extension), bytes, private_file);
            outcome = file.outcome;
        }
        if (outcome)
            std::fprintf(stderr,
                         "cellpaint: the unsaved picture is kept in %s; \"cellpaint --recover\" "
                         "opens it\n",
                         file.path.c_str());
        else
            std::fprintf(stderr, "cellpaint: cannot keep the unsaved picture in %s: %s\n",
                         directory->empty() ? "a state directory (none is known)"
                                            : directory->c_str(),
                         outcome.reason().c_str());
    } catch (...) {
        std::fputs("cellpaint: cannot keep the unsaved picture: out of memory\n", stderr);
    }
}

std::optional<std::string> newest_recovery_file(const std::string& directory) {
    std::optional<DirectoryEntry> newest;
    for (DirectoryEntry& entry : regular_files_in(directory))
        if (recovery_name(entry.name) && (!newest || newness(entry) > newness(*newest)))
            newest = std::move(entry);
    if (!newest) return std::nullopt;
    return directory + "/" + newest->name;
}

void load_recovered_picture(ProgramState& state) {
    const auto& directory = state.platform.recovery_directory;
    const std::optional<std::string> file =
        directory ? newest_recovery_file(*directory) : std::nullopt;
    if (!file) {
        show_file_message(state, directory ? "No recovered picture in " : "No recovered picture",
                          directory.value_or(""));
        return;
    }
    const std::string shown = file->substr(file->rfind('/') + 1);
    const FileStart start =
        read_file_start(FileRoot::working_directory(), *file, largest_picture_file_size);
    if (!start.outcome) {
        show_file_message(state, "Cannot open ", shown, ": " + start.outcome.reason());
        return;
    }
    PictureDecoding decoding = decode_picture(start.bytes);
    if (!decoding.picture) {
        show_file_message(state, "Not a picture file: ", shown);
        return;
    }
    state.document.set_file_name("");
    load_picture_cells(state, *decoding.picture, true);
    if (!decoding.palette_cut_off) load_palette_block(state, decoding.picture->palette());
    state.document.saved_nowhere = true;
}

} // namespace cellpaint
