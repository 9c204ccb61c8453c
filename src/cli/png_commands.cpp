/*
 * Converts between picture files and PNG images in one fixed order: read the input, check that the
 * output is not the same file, convert in memory, write. Each refusal on the way becomes an
 * outcome with status 2 and a line of text. Because the write comes last, an input that cannot be
 * read or converted is refused before the output is written.
 */
#include "cli/png_commands.h"

#include <cerrno>
#include <optional>
#include <vector>

#include "files/picture_file.h"
#include "platform/file_identity.h"

namespace cellpaint {

namespace {

std::string line(const std::string& name, const std::string& text) {
    return "cellpaint: " + printable(name) + ": " + text;
}

CommandOutcome refused(std::string message) {
    return {2, std::move(message)};
}

// Even --force may not replace the input with what was made of it.
CommandOutcome onto_itself(const std::string& input, const std::string& output) {
    return refused(line(output, "is the same file as " + printable(input)));
}

CommandOutcome write_output(const FileRoot& root, const std::string& name,
                            std::span<const std::uint8_t> bytes, bool force) {
    const FileOutcome written =
        write_file(root, name, bytes, force ? Existing::replace : Existing::refuse);
    // Without --force a name already taken comes back as EEXIST, and it is tested first so that it
    // gets the hint instead of the general line below.
    if (written.error == EEXIST && !force)
        return refused(line(name, "already exists (--force replaces it)"));
    if (!written) return refused(line(name, "cannot write: " + written.reason()));
    return {};
}

// A file longer than the limit: its start is all that counts, or it is refused.
enum class Longer { ignored, refused };

// The file's bytes up to the limit, or the line that says why it cannot be read.
std::optional<std::vector<std::uint8_t>> read_input(const FileRoot& root, const std::string& name,
                                                    std::size_t limit, Longer longer,
                                                    CommandOutcome& outcome) {
    // One byte past the limit is enough to tell a longer file from one that just fits. With a
    // limit of 100, a file of 500 bytes yields 101 and is refused below, while one of exactly 100
    // passes.
    FileStart read = read_file_start(root, name, longer == Longer::refused ? limit + 1 : limit);
    // A missing file is tested before the general outcome so that it gets its own plain wording.
    if (read.missing) {
        outcome = refused(line(name, "no such file"));
        return std::nullopt;
    }
    if (!read.outcome) {
        outcome = refused(line(name, "cannot read: " + read.outcome.reason()));
        return std::nullopt;
    }
    if (read.bytes.size() > limit) {
        outcome = refused(line(name, "too large a file"));
        return std::nullopt;
    }
    // The bytes are a member of a local, which a plain return would copy, so the move is spelled
    // out.
    return std::move(read.bytes);
}

} // namespace

CommandOutcome export_png(const FileRoot& root, const std::string& picture_name,
                          const std::string& png_name, int scale, bool force) {
    CommandOutcome outcome;
    const auto bytes =
        read_input(root, picture_name, largest_picture_file_size, Longer::ignored, outcome);
    if (!bytes) return outcome;
    // This comes after the read, so a missing input is reported as missing first.
    if (same_file(root, picture_name, png_name)) return onto_itself(picture_name, png_name);
    const PictureDecoding decoded = decode_picture(*bytes);
    if (!decoded.picture)
        return refused(line(picture_name, "not a picture file: " + decoded.refusal));
    const png::Encoding encoded = picture_to_png(*decoded.picture, scale);
    if (!encoded) return refused(line(png_name, "cannot encode: " + encoded.error));
    return write_output(root, png_name, encoded.bytes, force);
}

CommandOutcome import_png(const FileRoot& root, const std::string& png_name,
                          const std::string& picture_name, int scale, bool force) {
    CommandOutcome outcome;
    // Unlike export, which decodes the start of a longer file, import refuses a PNG over the
    // limit.
    const auto bytes = read_input(root, png_name, largest_png_file, Longer::refused, outcome);
    if (!bytes) return outcome;
    if (same_file(root, png_name, picture_name)) return onto_itself(png_name, picture_name);
    // A scale of 0 means that none was given on the command line.
    const PngPicture converted = png_to_picture(*bytes, scale);
    if (!converted.picture) return refused(line(png_name, converted.refusal));
    return write_output(root, picture_name, encode_picture(*converted.picture), force);
}

} // namespace cellpaint
