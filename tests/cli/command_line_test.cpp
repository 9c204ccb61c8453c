/*
 * Checks the command line at two levels. Tables of words go through parse_options, which touches
 * no files, and must give either exact Options or an exact error text; the usage text is searched
 * for the option names. Whole command lines then go through answer_command_line on a real folder,
 * where exit status, both output texts and the files left behind are compared. The cases of that
 * last table share one folder and run in order, because later ones read or collide with files
 * written by earlier ones.
 */
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include "files/files_fixture.h"

namespace cellpaint::testing {
namespace {

using Words = std::vector<std::string>;

// Builds the Options expected for a start with picture words; scale 0 means that no --scale was
// given.
Options run_with(Words words, int scale = 0) {
    Options o;
    o.picture_words = std::move(words);
    o.scale = scale;
    return o;
}

// A case with an empty error must give exactly its options. In the other cases the {} in the
// options' place is a filler that is not compared.
TEST(Options, ParseFromTheTable) {
    Options fullscreen = run_with({"cat.qpx"});
    fullscreen.fullscreen = true;
    Options recover;
    recover.recover = true;
    Options help;
    help.command = Command::help;
    Options version;
    version.command = Command::version;
    // The output name starts with a dash on purpose: the two words after --export-png or
    // --import-png are taken as names, so "-b" must not be refused as an unknown option.
    const auto exchange = [](Command command, int scale, bool force) {
        Options o;
        o.command = command;
        o.input = "a";
        o.output = "-b";
        o.scale = scale;
        o.force = force;
        return o;
    };
    struct Case {
        Words arguments;
        Options options; // when right
        std::string error;
    };
    // Order decides between --help and a wrong word: "--help --bogus" gives help, "--bogus --help"
    // the error. The range of --scale depends on the command, 1 to 16 alone and 1 to 64 with an
    // export or import. As "--scale 64 --export-png" is accepted, the range can be judged only
    // once the command is known. Without --scale an export gets 1 and an import keeps 0.
    const Case cases[] = {
        {{}, run_with({}), ""},
        {{"my", "cat.qpx"}, run_with({"my", "cat.qpx"}), ""},
        {{"--fullscreen", "cat.qpx"}, fullscreen, ""},
        {{"cat.qpx", "--fullscreen"}, fullscreen, ""},
        {{"--scale", "3", "cat.qpx"}, run_with({"cat.qpx"}, 3), ""},
        {{"--scale=16"}, run_with({}, 16), ""},
        {{"--recover"}, recover, ""},
        {{"-", ""}, run_with({"-", ""}), ""},
        {{"--", "--help", "-x", "--"}, run_with({"--help", "-x", "--"}), ""},
        {{"--help", "--bogus"}, help, ""},
        {{"cat.qpx", "--version"}, version, ""},
        {{"--export-png", "a", "-b"}, exchange(Command::export_png, 1, false), ""},
        {{"--scale", "64", "--export-png", "a", "-b", "--force"},
         exchange(Command::export_png, 64, true),
         ""},
        {{"--import-png", "a", "-b", "--force"}, exchange(Command::import_png, 0, true), ""},
        {{"--import-png", "a", "-b", "--scale=8"}, exchange(Command::import_png, 8, false), ""},

        {{"--bogus", "--help"}, {}, "unknown option '--bogus'"},
        {{"-x"}, {}, "unknown option '-x'"},
        {{"--a\nb\x1b"}, {}, "unknown option '--a\\nb\\x1b'"},
        {{"--scale=2x"}, {}, "--scale takes a whole number, not '2x'"},
        {{"--help=yes"}, {}, "--help takes no value"},
        {{"--scale"}, {}, "--scale needs a value"},
        {{"--scale", "-1"}, {}, "--scale takes a whole number, not '-1'"},
        {{"--scale", "0"}, {}, "--scale takes a whole number from 1 to 16"},
        {{"--scale", "17"}, {}, "--scale takes a whole number from 1 to 16"},
        {{"--scale", "99999999999999999999"}, {}, "--scale takes a whole number from 1 to 16"},
        {{"--export-png", "a", "b", "--scale", "65"},
         {},
         "--scale takes a whole number from 1 to 64 with --export-png"},
        {{"--export-png", "a"}, {}, "--export-png needs PICTURE.qpx and OUT.png"},
        {{"--import-png", "a", "b", "--scale", "0"},
         {},
         "--scale takes a whole number from 1 to 64 with --import-png"},
        {{"--import-png", "a", "b", "c"}, {}, "unexpected argument 'c'"},
        {{"--export-png", "a", "b", "--fullscreen"},
         {},
         "--fullscreen does not go with --export-png"},
        {{"--import-png", "a", "b", "--export-png", "c", "d"},
         {},
         "only one of --export-png and --import-png, once"},
        {{"--force", "cat.qpx"}, {}, "--force goes only with --export-png or --import-png"},
        {{"--recover", "cat.qpx"}, {}, "--recover takes no picture name, but got 'cat.qpx'"},
    };
    for (const Case& c : cases) {
        std::string line;
        // Brackets keep word boundaries visible in a failure: {"-", ""} shows as [-][], where
        // plain joining would hide the empty word.
        for (const std::string& word : c.arguments)
            line += "[" + word + "]";
        SCOPED_TRACE(line);
        const OptionParsing parsed = parse_options(c.arguments);
        EXPECT_EQ(parsed.error, c.error);
        if (c.error.empty()) {
            EXPECT_EQ(parsed.options, c.options);
        }
    }
}

// The last entry has spaces around its dashes, since a bare "--" would be found inside any other
// option and prove nothing.
TEST(Options, UsageNamesEveryOption) {
    const std::string usage = usage_text();
    for (const char* option : {"--scale K", "--fullscreen", "--recover", "--export-png",
                               "--import-png", "--force", "--help", "--version", "  --  "})
        EXPECT_NE(usage.find(option), std::string::npos) << option;
}

TEST(CommandLine, AnswersWithoutAWindowOnTheRightStreams) {
    const Folder folder;
    folder.put("pic.qpx", encode_picture(sample_picture(2)));
    struct Case {
        Words arguments;
        bool done;
        int status;
        std::string out;
        std::string err;
    };
    // Keep the order: the second export to pic.png is refused because the first one wrote it, and
    // the imports read pic.png and big.png from earlier cases. A plain picture name is the one
    // case left undone, with both texts empty.
    const Case cases[] = {
        {{"pic.qpx"}, false, 0, "", ""},
        {{"--help"}, true, 0, usage_text(), ""},
        {{"--version"}, true, 0, version_text(), ""},
        {{"--bogus"},
         true,
         2,
         "",
         "cellpaint: unknown option '--bogus'\nTry 'cellpaint --help' for more information.\n"},
        {{"--export-png", "pic.qpx", "pic.png"}, true, 0, "", ""},
        {{"--export-png", "pic.qpx", "pic.png"},
         true,
         2,
         "",
         "cellpaint: pic.png: already exists (--force replaces it)\n"},
        {{"--import-png", "pic.png", "back.qpx", "--force"}, true, 0, "", ""},
        {{"--import-png", "pic.qpx", "other.qpx"},
         true,
         2,
         "",
         "cellpaint: pic.qpx: not a PNG image\n"},
        // 128 pixels a side: taken in its blocks of 64, or at the scale asked for.
        {{"--export-png", "pic.qpx", "big.png", "--scale", "64"}, true, 0, "", ""},
        {{"--import-png", "big.png", "big.qpx"}, true, 0, "", ""},
        {{"--import-png", "big.png", "other.qpx", "--scale", "3"},
         true,
         2,
         "",
         "cellpaint: big.png: 128 pixels a side are not whole 3 x 3 blocks\n"},
    };
    for (const Case& c : cases) {
        // Needs at least one word in each case, as an empty list has no element 0.
        SCOPED_TRACE(c.arguments[0]);
        const CommandLineAnswer answer = answer_command_line(c.arguments, folder.root());
        EXPECT_EQ(answer.done, c.done);
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.out, c.out);
        EXPECT_EQ(answer.err, c.err);
    }
    // Both round trips must restore the file byte for byte: back.qpx from one pixel a cell,
    // big.qpx from 128 pixels taken as 2 cells of 64.
    EXPECT_EQ(folder.get("back.qpx"), encode_picture(sample_picture(2)));
    EXPECT_EQ(folder.get("big.qpx"), encode_picture(sample_picture(2)));
    // Two refused imports named this output, and neither may have created it.
    EXPECT_FALSE(folder.has("other.qpx"));
    EXPECT_TRUE(version_text().starts_with("cellpaint "));
}

} // namespace
} // namespace cellpaint::testing
