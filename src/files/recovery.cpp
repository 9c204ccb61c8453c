/*
 * Writes the picture to a time-stamped file as the program ends and finds the newest such file
 * again at a later start. Both directions walk the same ordered list of folders: writing stops at
 * the first that takes the file, while looking goes through them all and compares what they hold.
 * The name built on writing is the pattern that looking accepts, so the prefix, the stamp's shape
 * and the extension must change together. Failures travel as text in the results, which the two
 * functions working on the program state print to stderr or show as a message.
 */
#include "files/recovery.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <tuple>
#include <utility>

#include "files/file_messages.h"
#include "files/opening.h"
#include "files/picture_file.h"
#include "files/unsaved_changes.h"
#include "picture/program_state.h"
#include "platform/file_system.h"
#include "platform/private_files.h"

namespace cellpaint {

namespace {

constexpr std::string_view extension = ".qpx";

// Also the index of the dash before a number, so it serves both the check of a name and the split
// in newness.
constexpr std::size_t stamp_length = 15; // YYYYMMDD-HHMMSS

// Whether the name is one the program gives its recovery files: the prefix, a time stamp,
// maybe "-N", and the extension.
bool recovery_name(std::string_view name) {
    const std::string_view prefix = recovery_prefix;
    // The prefix has no dot and the extension starts with one, so the two cannot overlap and the
    // length below cannot wrap round.
    if (!name.starts_with(prefix) || !name.ends_with(extension)) return false;
    name = name.substr(prefix.size(), name.size() - prefix.size() - extension.size());
    // One character more than the stamp could only be a dash with no number behind it.
    if (name.size() < stamp_length || name.size() == stamp_length + 1) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        // In "20240131-235959-2" the dashes stand at 8 and 15, and the other characters must be
        // digits.
        if (!(i == 8 || i == stamp_length ? c == '-' : c >= '0' && c <= '9')) return false;
    }
    return true;
}

// Files of the same moment come in the order of their names: the time stamp, then the number
// behind it, none before "-2"; digits without leading zeros order by length first.
auto newness(const DirectoryEntry& entry) {
    // Call this only for names that passed recovery_name, as the cuts rely on their shape. The
    // result holds views into the entry's name and must not outlive it.
    const std::string_view name = entry.name;
    const std::size_t start = std::string_view(recovery_prefix).size();
    const std::string_view stamp = name.substr(start, stamp_length);
    const std::string_view number =
        name.substr(start + stamp_length, name.size() - extension.size() - start - stamp_length);
    // The number keeps its dash: "-10" has three characters and "-9" two, so "-10" counts as
    // newer, though plain text order would put it first.
    return std::make_tuple(entry.modified_ns, stamp, number.size(), number);
}

} // namespace

std::vector<std::string> recovery_places(const std::string& state, const char* temporary_directory,
                                         unsigned user, const std::string& working) {
    // A relative setting means nothing to a program started elsewhere, as for the state.
    std::string temporary =
        temporary_directory && temporary_directory[0] == '/' ? temporary_directory : "/tmp";
    // "/var/tmp//" becomes "/var/tmp", while "/" alone stays and gets no second slash below.
    while (temporary.size() > 1 && temporary.back() == '/')
        temporary.pop_back();
    if (temporary != "/") temporary += '/';
    return {state, temporary + "cellpaint-" + std::to_string(user), working};
}

KeptPicture keep_recovery_file(const std::vector<std::string>& places,
                               std::span<const std::uint8_t> picture_file,
                               const std::string& timestamp) {
    KeptPicture kept;
    for (const std::string& place : places) {
        std::string refusal = "none is known";
        if (!place.empty()) {
            const PrivateFolder folder = PrivateFolder::open(place, true);
            // The name that comes back is the one to report, since it may carry a number behind
            // the stamp.
            const PrivateFolder::Written file = folder.write_new_file(
                recovery_prefix + timestamp, std::string(extension), picture_file);
            if (file.refusal.empty()) {
                kept.path = place + "/" + file.name;
                kept.said += "cellpaint: the unsaved picture is kept in " + kept.path +
                             "; \"cellpaint --recover\" opens it\n";
                return kept;
            }
            refusal = file.refusal;
        }
        kept.said += "cellpaint: cannot keep the unsaved picture in " +
                     (place.empty() ? "a state directory" : place) + ": " + refusal + "\n";
    }
    kept.said += "cellpaint: the unsaved picture is lost\n";
    return kept;
}

RecoveredFile newest_recovery_file(const std::vector<std::string>& places, std::size_t limit) {
    RecoveredFile found;
    // Open until the newest file is read, so it is read from the folder that was checked.
    std::vector<PrivateFolder> folders;
    folders.reserve(places.size());
    std::optional<std::pair<std::size_t, DirectoryEntry>> newest;
    for (std::size_t k = 0; k < places.size(); ++k) {
        const std::string& place = places[k];
        // A folder that is refused still takes its slot, so an index into places is also the index
        // into folders.
        const PrivateFolder& folder = folders.emplace_back(PrivateFolder::open(place, false));
        if (!folder.refusal().empty()) {
            // A folder that does not exist is an ordinary case and gets no line.
            if (!folder.missing())
                found.said += "cellpaint: not looking for recovered pictures in " + place + ": " +
                              folder.refusal() + "\n";
            continue;
        }
        std::vector<PrivateFolder::Entry> files = folder.files();
        // The order affects only the lines in said; the choice of the newest compares whole keys.
        std::sort(files.begin(), files.end(),
                  [](const auto& a, const auto& b) { return a.file.name < b.file.name; });
        for (PrivateFolder::Entry& entry : files) {
            if (!recovery_name(entry.file.name)) continue;
            if (!entry.refusal.empty())
                found.said += "cellpaint: passing over " + place + "/" + entry.file.name + ": " +
                              entry.refusal + "\n";
            else if (!newest || newness(entry.file) > newness(newest->second))
                newest.emplace(k, std::move(entry.file));
        }
    }
    if (!newest) return found;
    const auto& [k, file] = *newest;
    found.path = places[k] + "/" + file.name;
    // The path is already set, so a failed read gives a path with a refusal, which the caller can
    // tell from finding nothing. No older file is tried instead.
    PrivateFolder::Read read = folders[k].read_file(file.name, limit);
    found.bytes = std::move(read.bytes);
    found.refusal = std::move(read.refusal);
    return found;
}

void keep_unsaved_picture(ProgramState& state) noexcept {
    try {
        const auto& places = state.platform.recovery_places;
        Document& document = state.document;
        if (places.empty() || document.loss_agreed || document.kept_for_recovery ||
            !has_unsaved_changes(state))
            return;
        // Set before the attempt, so a later call does not try again even if this one fails or
        // throws.
        document.kept_for_recovery = true;
        const KeptPicture kept = keep_recovery_file(places, encode_picture(state.picture()),
                                                    local_timestamp(seconds_now()));
        std::fputs(kept.said.c_str(), stderr);
    } catch (...) {
        // An exception leaving a noexcept function would end the program on the spot, so it stops
        // here.
        std::fputs("cellpaint: cannot keep the unsaved picture: out of memory\n", stderr);
    }
}

void load_recovered_picture(ProgramState& state) {
    const auto& places = state.platform.recovery_places;
    const RecoveredFile file = newest_recovery_file(places, largest_picture_file_size);
    std::fputs(file.said.c_str(), stderr);
    // The tests run from nothing found to unreadable to not a picture, and each returns before the
    // document is touched.
    if (file.path.empty()) {
        // The state directory is where they are kept, unless it could not take them.
        const std::string state_directory = places.empty() ? "" : places.front();
        show_file_message(
            state, state_directory.empty() ? "No recovered picture" : "No recovered picture in ",
            state_directory);
        return;
    }
    // An accepted name holds no slash, so the last one in the path ends the folder.
    const std::string shown = file.path.substr(file.path.rfind('/') + 1);
    if (!file.refusal.empty()) {
        show_file_message(state, "Cannot open ", shown, ": " + file.refusal);
        return;
    }
    PictureDecoding decoding = decode_picture(file.bytes);
    if (!decoding.picture) {
        show_file_message(state, "Not a picture file: ", shown);
        return;
    }
    state.document.set_file_name("");
    load_picture_cells(state, *decoding.picture, true);
    // Where the file's palette is cut off, the cells are still taken but its palette is not
    // loaded.
    if (!decoding.palette_cut_off) load_palette_block(state, decoding.picture->palette());
    state.document.saved_nowhere = true;
}

} // namespace cellpaint
