// The option parser on arbitrary command lines, the arguments split at each 0 byte. Besides not
// failing, a refusal is one line, and a command line that is taken holds a scale in the range of
// its command and reads back the same from the canonical line written from what was taken.

#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/png_commands.h"
#include "fuzz_support.h"

namespace {

using cellpaint::Command;
using cellpaint::Options;

// The line that says `o` with every option spelt out and every picture word after "--".
std::vector<std::string> canonical(const Options& o) {
    std::vector<std::string> line;
    if (o.command == Command::help) return {"--help"};
    if (o.command == Command::version) return {"--version"};
    if (o.command == Command::export_png) line = {"--export-png", o.input, o.output};
    if (o.command == Command::import_png) line = {"--import-png", o.input, o.output};
    if (o.scale != 0) line.insert(line.end(), {"--scale", std::to_string(o.scale)});
    if (o.fullscreen) line.push_back("--fullscreen");
    if (o.recover) line.push_back("--recover");
    if (o.force) line.push_back("--force");
    if (!o.picture_words.empty()) {
        line.push_back("--");
        line.insert(line.end(), o.picture_words.begin(), o.picture_words.end());
    }
    return line;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using cellpaint::fuzz::check;

    if (size > 1024) return 0;
    std::vector<std::string> arguments(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            arguments.emplace_back();
        else
            arguments.back() += static_cast<char>(data[i]);
    }
    if (size == 0) arguments.clear();

    const cellpaint::OptionParsing parsed = cellpaint::parse_options(arguments);
    if (!parsed.error.empty()) {
        check(parsed.error.find('\n') == std::string::npos, "a refusal is one line");
        return 0;
    }
    const Options& o = parsed.options;
    if (o.command == Command::run) {
        check(o.scale == 0 || (o.scale >= cellpaint::min_window_scale &&
                               o.scale <= cellpaint::max_window_scale),
              "a window scale is in range");
        check(!o.force, "only the exchange takes --force");
    } else if (o.command == Command::export_png) {
        check(o.scale >= cellpaint::min_export_scale && o.scale <= cellpaint::max_export_scale,
              "an export scale is in range");
    }
    const cellpaint::OptionParsing again = cellpaint::parse_options(canonical(o));
    check(again.error.empty() && again.options == o, "the canonical line reads back the same");
    return 0;
}
