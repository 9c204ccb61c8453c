/*
 * Turns the words of the command line into either an answer that is ready to print or the options
 * for an editor run. One pass from left to right sorts words into options and picture words and
 * stops at the first error. Rules that depend on the whole line, such as the range of --scale,
 * wait until the pass is over, because the command that decides them may come after the option.
 * The parsed command then runs at once and leaves its text and status in the answer, except that
 * an editor run only hands its options back.
 */
#include "cli/command_line.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "cli/png_commands.h"

namespace cellpaint {

namespace {

// A whole number of digits alone; a huge one is kept large enough to be out of any range.
std::optional<long> whole_number(std::string_view text) {
    // "--scale=" arrives here as an empty text and is refused instead of being read as 0.
    if (text.empty()) return std::nullopt;
    long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        // The cap works at every digit, so the product never passes 10,000,009 and cannot
        // overflow. For "99999999" the value reaches 1,000,000 at the seventh digit and is cut
        // back to it at the eighth.
        value = std::min(value * 10 + (c - '0'), 1'000'000L);
    }
    return value;
}

std::string quoted(std::string_view text) {
    return "'" + printable(text) + "'";
}

// The choices that only one kind of run takes, checked once the whole line is read.
std::string mismatch(const Options& o, bool scale_given) {
    const bool exchange = o.command == Command::export_png || o.command == Command::import_png;
    // This also says --import-png for an editor run, so it may be used only where exchange is
    // true.
    const char* name = o.command == Command::export_png ? "--export-png" : "--import-png";
    if (exchange) {
        // The exchange option has already taken its two file names, so a word left over here is
        // one too many.
        if (!o.picture_words.empty()) return "unexpected argument " + quoted(o.picture_words[0]);
        if (o.fullscreen) return std::string("--fullscreen does not go with ") + name;
        if (o.recover) return std::string("--recover does not go with ") + name;
    } else {
        if (o.force) return "--force goes only with --export-png or --import-png";
        if (o.recover && !o.picture_words.empty())
            return "--recover takes no picture name, but got " + quoted(o.picture_words[0]);
    }
    // A scale that was not given is still 0, below the window's minimum of 1, so it has to leave
    // before the range check.
    if (!scale_given) return "";
    // The same option has two ranges: --scale 17 is refused for a window, while an exchange is
    // held to its own limits.
    const int low = exchange ? min_export_scale : min_window_scale;
    const int high = exchange ? max_export_scale : max_window_scale;
    if (o.scale < low || o.scale > high)
        return "--scale takes a whole number from " + std::to_string(low) + " to " +
               std::to_string(high) + (exchange ? std::string(" with ") + name : "");
    return "";
}

} // namespace

const char usage_hint[] = "Try 'cellpaint --help' for more information.";

// Since o refers into the result, an early return carries whatever was read so far beside the
// error. The options mean something only when the error is empty.
OptionParsing parse_options(std::span<const std::string> arguments) {
    OptionParsing result;
    Options& o = result.options;
    bool scale_given = false;
    bool options_ended = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& word = arguments[i];
        // A lone "-" and an empty word count as picture words, while "-x" goes on and ends as an
        // unknown option.
        if (options_ended || word.size() < 2 || word[0] != '-') {
            o.picture_words.push_back(word);
            continue;
        }
        std::string_view name = word;
        std::optional<std::string> attached; // --scale=K
        if (const auto equals = name.find('='); name.starts_with("--") && equals != name.npos) {
            // The value has to be copied out before the name is shortened. "--scale=4" becomes the
            // name "--scale" with "4" attached; only the first "=" splits, so "--scale=4=5"
            // attaches "4=5", which is then refused as a number.
            attached = std::string(name.substr(equals + 1));
            name = name.substr(0, equals);
        }
        const auto without_value = [&]() {
            // This tests that a value is attached, not that it has any text, so "--force=" is
            // refused too.
            if (attached) result.error = std::string(name) + " takes no value";
            return !attached;
        };
        if (name == "--") {
            if (!without_value()) return result;
            options_ended = true;
        } else if (name == "--help" || name == "--version") {
            if (!without_value()) return result;
            // Asked for, it is all the line does; whatever follows is not looked at.
            o = Options{};
            o.command = name == "--help" ? Command::help : Command::version;
            // Leaving here skips mismatch, so "--force --help" still shows the help. An error
            // earlier in the line has already returned, so "--bogus --help" is refused.
            return result;
        } else if (name == "--fullscreen") {
            if (!without_value()) return result;
            o.fullscreen = true;
        } else if (name == "--recover") {
            if (!without_value()) return result;
            o.recover = true;
        } else if (name == "--force") {
            if (!without_value()) return result;
            o.force = true;
        } else if (name == "--scale") {
            std::string value;
            if (attached) {
                value = *attached;
            } else if (i + 1 < arguments.size()) {
                // The next word is taken whatever it looks like: "--scale --force" tries "--force"
                // as the number and is refused.
                value = arguments[++i];
            } else {
                result.error = "--scale needs a value";
                return result;
            }
            const std::optional<long> number = whole_number(value);
            if (!number) {
                result.error = "--scale takes a whole number, not " + quoted(value);
                return result;
            }
            // The cap in whole_number keeps the value within an int. When --scale is repeated the
            // last one counts, and only that one is checked against the range.
            o.scale = static_cast<int>(*number);
            scale_given = true;
        } else if (name == "--export-png" || name == "--import-png") {
            if (!without_value()) return result;
            // Help and version return at once, so a command other than run means that an exchange
            // option came before.
            if (o.command != Command::run) {
                result.error = "only one of --export-png and --import-png, once";
                return result;
            }
            // Both names must follow directly. They are taken as they stand, so in "--export-png
            // a.qpx --force" the output is named "--force".
            if (i + 2 >= arguments.size()) {
                result.error =
                    std::string(name) + (name == "--export-png" ? " needs PICTURE.qpx and OUT.png"
                                                                : " needs IN.png and OUT.qpx");
                return result;
            }
            o.command = name == "--export-png" ? Command::export_png : Command::import_png;
            o.input = arguments[++i];
            o.output = arguments[++i];
        } else {
            result.error = "unknown option " + quoted(name);
            return result;
        }
    }
    result.error = mismatch(o, scale_given);
    // Import keeps the 0 that stands for "not given" and passes it on to png_to_picture.
    if (o.command == Command::export_png && !scale_given) o.scale = 1;
    return result;
}

// The limits in this text are typed by hand, so a change to min_window_scale or max_window_scale
// has to be repeated here.
std::string usage_text() {
    return R"(Usage: cellpaint [OPTION]... [PICTURE.qpx]
       cellpaint --export-png PICTURE.qpx OUT.png [--scale K] [--force]
       cellpaint --import-png IN.png OUT.qpx [--scale K] [--force]

Paints a square picture of 2 to 100 cells a side in 16 colours. A picture
named on the command line is loaded at start and after every New; all the
words that are not options, joined by one blank, make its name.

  --scale K      open the window at K times 640 x 480 (1 to 16, at most what
                 fits the display); with --export-png, K x K pixels a cell
                 (1 to 64, default 1); with --import-png, take exactly K x K
                 pixels a cell (1 to 64; by default an image over 100 a side
                 is taken in the largest uniform blocks it has)
  --fullscreen   start in full screen (Alt+Enter or F11 toggles it)
  --recover      start with the newest picture kept after an abrupt end
  --export-png PICTURE.qpx OUT.png
                 write the picture as a PNG of its 16 colours, without
                 opening a window
  --import-png IN.png OUT.qpx
                 make a picture file of a square PNG of at most 16 colours
                 (fully transparent pixels as colour 0), one pixel or one
                 uniform block of pixels a cell for 2 to 100 cells a side,
                 without opening a window
  --force        let --export-png or --import-png replace an existing OUT
  --help         show this help and end
  --version      show the version and end
  --             end the options: every word after it belongs to the
                 picture's name

Exit status: 0 after a normal end, 2 after a wrong command line or a refused
export or import, 255 after an error report.
)";
}

std::string version_text() {
    // The pieces are joined at compile time, so CELLPAINT_VERSION has to be defined as a string
    // literal.
    return "cellpaint " CELLPAINT_VERSION "\n";
}

CommandLineAnswer answer_command_line(std::span<const std::string> arguments,
                                      const FileRoot& root) {
    CommandLineAnswer answer;
    OptionParsing parsed = parse_options(arguments);
    if (!parsed.error.empty()) {
        answer.done = true;
        answer.status = 2;
        answer.err = "cellpaint: " + parsed.error + "\n" + usage_hint + "\n";
        return answer;
    }
    const Options& o = parsed.options;
    // Help and version leave this as it is made here, the same value that write_output returns for
    // a success.
    CommandOutcome outcome;
    switch (o.command) {
    case Command::run:
        // The move empties what o refers to, so o must not be read after it. With done still
        // false, the caller starts the editor.
        answer.options = std::move(parsed.options);
        return answer;
    case Command::help:
        answer.out = usage_text();
        break;
    case Command::version:
        answer.out = version_text();
        break;
    case Command::export_png:
        outcome = export_png(root, o.input, o.output, o.scale, o.force);
        break;
    case Command::import_png:
        outcome = import_png(root, o.input, o.output, o.scale, o.force);
        break;
    }
    answer.done = true;
    answer.status = outcome.status;
    // The messages come without a line end, so it is added here; an empty message leaves err
    // empty.
    if (!outcome.message.empty()) answer.err = outcome.message + "\n";
    return answer;
}

} // namespace cellpaint
