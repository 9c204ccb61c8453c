#pragma once

// The command line: its options, and everything the program does without a window (help,
// version, the PNG exchange, a wrong command line). Pure: the caller prints what comes back.

#include <span>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace cellpaint {

enum class Command { run, help, version, export_png, import_png };

constexpr int min_window_scale = 1;
constexpr int max_window_scale = 16;

struct Options {
    Command command = Command::run;
    int scale = 0; // the window's, or the exchange's pixels a cell; 0 when not given
    bool fullscreen = false;
    bool recover = false;
    bool force = false;
    std::string input; // of --export-png and --import-png
    std::string output;
    // Everything that is not an option, in order: the picture's name, a word at a time.
    std::vector<std::string> picture_words;
    friend bool operator==(const Options&, const Options&) = default;
};

struct OptionParsing {
    Options options;
    std::string error; // one line without the program's name; empty when the line is right
};

OptionParsing parse_options(std::span<const std::string> arguments);

// The text of --help, and the line that points a wrong command line to it.
std::string usage_text();
extern const char usage_hint[];
std::string version_text();

// What a command line comes to before any window opens.
struct CommandLineAnswer {
    bool done = false; // true: end with `status`; false: run the editor with `options`
    int status = 0;
    std::string out; // for stdout
    std::string err; // for stderr
    Options options;
};

// Answers --help and --version, runs the exchange commands with names relative to `root`, and
// refuses a wrong command line with status 2.
CommandLineAnswer answer_command_line(std::span<const std::string> arguments, const FileRoot& root);

} // namespace cellpaint
