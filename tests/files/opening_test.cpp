/*
 * Runs the Open command against real files in a temporary folder and checks what it changes and,
 * above all, what it leaves alone. `ShownPicture` sets up a session with known cells, undo values,
 * name and screen; its `open` types the answers first and then runs the command, because input
 * that runs out ends the program. `Seen` copies that state before and after, so that a refused
 * file can be shown to have changed nothing. Loads that fail are run in a child process, which
 * reports back in one string. The last test covers the shortening of long names in messages.
 */
#include "files/opening.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "files/file_messages.h"
#include "files/files_fixture.h"
#include "files/saving.h"
#include "support/child_process.h"

namespace cellpaint::testing {
namespace {

// Everything an Open may change, to tell that a refused one changed nothing.
struct Seen {
    Picture picture;
    CellTable undo_cells;
    std::string file_name;
    std::vector<std::uint8_t> screen_above_prompts; // y 0..399
    std::array<Rgb6, 16> palette;

    // Everything is copied, so later commands cannot alter an earlier `Seen`. The picture taken
    // from the session holds only the cells inside the grid size; a change beyond it would not
    // show here. The screen has one byte per pixel, so 640 * 400 bytes are the lines above the
    // prompts.
    explicit Seen(const FileSession& s)
        : picture(s.picture()), undo_cells(s.state.undo_cells),
          file_name(s.state.document.file_name),
          screen_above_prompts(s.platform.screen.pixels(), s.platform.screen.pixels() + 640 * 400),
          palette(s.platform.screen.palette()) {}
    // The defaulted comparison takes in each member, so a field added to `Seen` is compared
    // without further work.
    bool operator==(const Seen&) const = default;
};

// A session showing a 20 x 20 picture with undo values of its own and the file name "pic".
struct ShownPicture : FileSession {
    ShownPicture() {
        Picture picture = sample_picture(20);
        // The session's screen starts with the default palette. Giving the picture the same one
        // keeps the two in agreement, so a later difference comes from the command under test.
        for (int k = 0; k < 16; ++k)
            picture.set_palette_entry(k, default_palette[k]);
        set_picture(picture);
        // The whole 100 x 100 table is filled, beyond the 20 x 20 grid as well, so a load that
        // copied cells into the undo values would show up.
        for (int x = 0; x < 100; ++x)
            for (int y = 0; y < 100; ++y)
                state.undo_cells[x][y] = 9;
        state.document.file_name = "pic";
        draw_picture(state.screen, state.picture());
        draw_preview(state.screen, state.picture());
        draw_preview_frame(state.screen, state.picture(), 15);
    }
    // Returns -1 when the command came back by itself, or the exit status when it ended the
    // program, as happens when the answers run out.
    int open(const std::string& answers) {
        host.type(answers);
        return run([&] { open_picture(state); });
    }
};

// Only the two size bytes of a valid 2 x 2 file are replaced, low byte first: -20 is 0xFFEC and
// becomes EC FF. The rest stays valid, so a refusal can only be due to the size.
Bytes with_size(std::int16_t n) {
    Bytes bytes = encode_picture(sample_picture(2));
    bytes[0] = static_cast<std::uint8_t>(n & 0xFF);
    bytes[1] = static_cast<std::uint8_t>((n >> 8) & 0xFF);
    return bytes;
}

// The offset counts from the start of the file, so for a 2 x 2 picture the caller adds the 2 size
// bytes and 8 cell bytes before the palette. The bytes are taken by value and returned, which lets
// calls be nested to change several.
Bytes with_palette_byte(std::size_t offset, std::uint8_t value, Bytes bytes) {
    bytes[offset] = value;
    return bytes;
}

TEST(OpenPicture, TheTypeIsExactlyQpxOrGetAndAnEmptyOneEndsTheCommand) {
    ShownPicture s;
    const Seen before(s);
    // Four types are refused in turn, for capitals, a trailing blank, mixed case and a wrong word,
    // and the question is asked again after each. The empty fifth answer ends the command.
    EXPECT_EQ(s.open("QPX\rqpx \rQpx\rpic\r\r"), -1);
    EXPECT_EQ(s.host.tones().size(), 4u) << "each refused type beeps once";
    EXPECT_EQ(s.row_text(28), shown("Type of file: ")) << "nothing of the refused answers stays";
    EXPECT_TRUE(Seen(s) == before);
}

TEST(OpenPicture, AnEmptyNameLeavesThePictureWithoutAName) {
    ShownPicture s;
    const Seen before(s);
    // Two backspaces take the type back to qpx, which is accepted; the second return then gives
    // the empty name.
    EXPECT_EQ(s.open("qpxzz\b\b\r\r"), -1) << "the type may be edited";
    Seen after(s);
    EXPECT_EQ(after.file_name, "");
    // The one expected difference is put back in the copy, so a single comparison covers
    // everything else.
    after.file_name = before.file_name;
    EXPECT_TRUE(after == before);
    EXPECT_EQ(s.row_text(28), shown("Enter filename: "))
        << "the name question clears the row first";
    s.host.type("y\r");
    // The picture now has no name, so after the yes the save has to ask for one. No input is left,
    // which ends the program with 0 where a finished command would give -1.
    EXPECT_EQ(s.run([&] { save_file(s.state); }), 0) << "the script ran out at the name question";
    EXPECT_EQ(s.row_text(28), shown("What is filename :? "));
}

TEST(OpenPicture, APictureReplacesSizeCellsAndPaletteButNotTheUndoValues) {
    ShownPicture s;
    Picture ten = sample_picture(10);
    // Values no editing stores, shown in colour 15 and written back as they were.
    ten.set_cell(0, 0, -5);
    ten.set_cell(9, 9, 16);
    ten.set_palette_entry(3, -1.0f); // keeps the colour the screen has
    const Bytes file = encode_picture(ten);
    s.folder.put("ten.qpx", file);
    // The preview's frame for 20 x 20 with the pixels inside it.
    const auto preview = [&] {
        // For 20 cells the frame spans x 409 to 430 and y 21 to 42, which is 22 pixels each way:
        // the cells and one pixel of border on either side.
        std::vector<int> pixels;
        for (int y = 21; y <= 42; ++y)
            for (int x = 409; x <= 430; ++x)
                pixels.push_back(s.pixel(x, y));
        return pixels;
    };
    const std::vector<int> preview_before = preview();
    const Rgb6 entry_3 = s.platform.screen.palette(3);

    const int descriptors = open_descriptors();
    EXPECT_EQ(s.open("qpx\rten\r"), -1);
    EXPECT_EQ(open_descriptors(), descriptors) << "no file left open";
    EXPECT_EQ(s.state.picture().grid_size(), 10);
    // The name is kept without its ending, although the file read was ten.qpx; the save below adds
    // the ending again.
    EXPECT_EQ(s.state.document.file_name, "ten");
    EXPECT_EQ(s.row_text(28), shown("Enter filename: ten"));
    for (int x = 0; x < 20; ++x)
        for (int y = 0; y < 20; ++y) {
            // Only the cells inside the new size are replaced. Those beyond 10 x 10 keep the
            // values of the earlier 20 x 20 picture, so the state's own picture is read here and
            // not the trimmed copy from `picture()`.
            const std::int16_t want =
                x < 10 && y < 10 ? ten.cell(x, y) : sample_picture(20).cell(x, y);
            ASSERT_EQ(s.state.picture().cell(x, y), want) << x << "," << y;
            ASSERT_EQ(s.state.undo_cells[x][y], 9) << x << "," << y;
        }
    for (int y = 0; y <= 400; ++y)
        for (int x = 0; x <= 400; ++x) {
            // Pixel (85, 50) lies in cell (2, 1), which holds 2 + 2 * 1 = 4. At 400 the division
            // gives 10, one past the last cell; the limit of 9 keeps the lookup in range, and the
            // value goes unused because 400 is a grid line.
            const int cell = ten.cell(std::min(x / 40, 9), std::min(y / 40, 9));
            const int want = x % 40 == 0 || y % 40 == 0 ? 15 : cell < 0 || cell > 15 ? 15 : cell;
            ASSERT_EQ(s.pixel(x, y), want) << x << "," << y;
        }
    EXPECT_EQ(preview(), preview_before)
        << "the preview and its frame stay until the editing loop redraws them";
    EXPECT_EQ(s.platform.screen.palette(3), entry_3);
    EXPECT_EQ(s.platform.screen.palette(0), (Rgb6{0, 0, 63}));
    // The picture keeps the -1 although the screen shows another colour there, otherwise the file
    // could not be written back unchanged.
    EXPECT_EQ(s.state.picture().palette()[3], -1.0f);

    s.host.type("y\r");
    s.run([&] { save_file(s.state); });
    EXPECT_EQ(s.folder.get("ten.qpx"), file) << "saved back unchanged";
    EXPECT_EQ(open_descriptors(), descriptors);
}

TEST(OpenPicture, AGetFileChangesOnlyThePalette) {
    Bytes palette_bytes;
    for (int k = 0; k < 16; ++k) {
        const Bytes one = encode_picture(sample_picture(2));
        // In a 2 x 2 picture file the palette starts at byte 10, so entry k is the four bytes from
        // 10 + 4k. The sixteen entries together make the 64 bytes of a palette file.
        palette_bytes.insert(palette_bytes.end(), one.begin() + 10 + 4 * k,
                             one.begin() + 14 + 4 * k);
    }
    Bytes long_file = palette_bytes;
    // The filler would decode as NaN and be refused, so the file being accepted shows that nothing
    // after byte 64 is looked at.
    long_file.resize(300, 0xFF);
    struct Case {
        const char* what;
        Bytes file;
        bool taken;
        std::string message;
    };
    for (const Case& c :
         {Case{"a long file", long_file, true, ""},
          // Zeros in place of the missing entries would black out the screen.
          Case{"a short file", Bytes(palette_bytes.begin(), palette_bytes.begin() + 8), false,
               "File is short: pal.get"}}) {
        SCOPED_TRACE(c.what);
        ShownPicture s;
        s.folder.put("pal.get", c.file);
        Seen before(s);
        EXPECT_EQ(s.open("get\rpal\r"), -1);
        EXPECT_EQ(s.state.document.file_name, "pic") << "the picture keeps its name";
        for (int k = 0; k < 16; ++k) {
            // The short file holds two complete entries, yet not even those may be taken: all
            // sixteen must still be the default.
            const float want = c.taken ? sample_picture(2).palette()[k] : default_palette[k];
            EXPECT_EQ(s.state.picture().palette()[k], want) << k;
            // Blue sits above the lower 16 bits of a packed value: entry 1 of the sample is 65536
            // * 62 + 512 + 3, and shifting it by 16 gives 62.
            EXPECT_EQ(s.platform.screen.palette(k).blue, static_cast<int>(want) >> 16) << k;
        }
        if (!c.message.empty()) {
            EXPECT_EQ(s.row_text(28), shown(c.message));
        }
        Seen after(s);
        EXPECT_TRUE(after.picture.cells() == before.picture.cells());
        EXPECT_EQ(after.picture.grid_size(), 20);
        EXPECT_TRUE(after.screen_above_prompts == before.screen_above_prompts);
    }
}

TEST(OpenPicture, ANameWithAPointIsTakenAsTyped) {
    ShownPicture s;
    s.folder.put("my.pic.qpx", encode_picture(sample_picture(4)));
    // The ending is added even though the name already has a point in it, so the file opened is
    // my.pic.qpx.
    EXPECT_EQ(s.open("qpx\rmy.pic\r"), -1);
    EXPECT_EQ(s.state.document.file_name, "my.pic");
    EXPECT_EQ(s.state.picture().grid_size(), 4);
}

TEST(OpenPicture, AFileThatCannotBeLoadedChangesNothingAndSaysWhy) {
    struct Case {
        const char* what;
        std::string answers;
        std::function<void(const Folder&)> prepare;
        std::string message;
        // Set for a case that depends on file permissions, which do not stop root from reading;
        // the child then has to run without root's rights.
        bool unprivileged = false;
    };
    const auto put = [](const char* name, Bytes bytes) {
        // The name and bytes are captured by value because the returned function runs later, when
        // the arguments of this call are gone.
        return [name, bytes](const Folder& f) { f.put(name, bytes); };
    };
    const Bytes good = encode_picture(sample_picture(2));
    // The bad palettes are made by changing single bytes of a valid file. For the fraction, the
    // low byte of entry 15 turns 3153453 into 3153408.25, a number in the usual range that is
    // refused only because it is not whole. The NaN needs the two highest bytes of entry 5, set by
    // two nested calls.
    const std::vector<Case> cases = {
        {"a missing file", "qpx\rnope\r", nullptr, "File not found: nope.qpx"},
        {"a missing palette file", "get\rnope\r", nullptr, "File not found: nope.get"},
        {"a missing directory", "qpx\rgone/nope\r", nullptr, "File not found: gone/nope.qpx"},
        {"a directory", "qpx\rdir\r",
         [](const Folder& f) { std::filesystem::create_directory(f / "dir.qpx"); },
         "Cannot open dir.qpx: is a directory"},
        {"a name too long", "qpx\r" + std::string(300, 'n') + "\r", nullptr,
         "Cannot open nnnnnnnnnn...nnnnnn.qpx: name too long"},
        {"a file that may not be read", "qpx\rlocked\r",
         [good](const Folder& f) {
             // Mode 0200 leaves its owner only the right to write, so opening the file for reading
             // is denied.
             f.put("locked.qpx", good);
             ::chmod((f / "locked.qpx").c_str(), 0200);
         },
         "Cannot open locked.qpx: permission denied", true},
        {"an empty file", "qpx\rbad\r", put("bad.qpx", {}), "Not a picture file: bad.qpx"},
        {"size 1", "qpx\rbad\r", put("bad.qpx", with_size(1)), "Not a picture file: bad.qpx"},
        {"size 101", "qpx\rbad\r", put("bad.qpx", with_size(101)), "Not a picture file: bad.qpx"},
        {"a negative size", "qpx\rbad\r", put("bad.qpx", with_size(-20)),
         "Not a picture file: bad.qpx"},
        {"a NaN in the palette", "qpx\rbad\r",
         put("bad.qpx", with_palette_byte(10 + 4 * 5 + 3, 0x7F,
                                          with_palette_byte(10 + 4 * 5 + 2, 0xC0, good))),
         "Not a picture file: bad.qpx"},
        {"a fraction in the palette", "qpx\rbad\r",
         put("bad.qpx", with_palette_byte(10 + 4 * 15, 0x01, good)), "Not a picture file: bad.qpx"},
        {"a palette file with a value that is no colour", "get\rbad\r",
         put("bad.get", with_palette_byte(3, 0x7F, Bytes(64, 0))), "Not a palette file: bad.get"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShownPicture s;
        if (c.prepare) c.prepare(s.folder);
        // Under root the files and the folder are handed to the user the child runs as. `mkdtemp`
        // creates the folder for its owner alone, so without the second change the child could not
        // even reach the file. When the tests do not run as root, no change of owner is needed.
        if (c.unprivileged && ::geteuid() == 0) {
            for (const std::string& entry : s.folder.entries())
                if (::chown((s.folder / entry).c_str(), nobody, nobody) != 0) ADD_FAILURE();
            if (::chown(s.folder.path().c_str(), nobody, nobody) != 0) ADD_FAILURE();
        }
        const std::set<std::string> entries_before = s.folder.entries();
        // The state before and after is compared inside the child, since that is where the command
        // runs. The string holds the message row, the status, whether anything changed and how
        // many descriptors were left open.
        const std::string report = in_child(
            [&] {
                const Seen before(s);
                const int descriptors = open_descriptors();
                const int status = s.open(c.answers);
                return s.row_text(28) + "|" + std::to_string(status) + "|" +
                       (Seen(s) == before ? "unchanged" : "changed") + "|" +
                       std::to_string(open_descriptors() - descriptors);
            },
            {.unprivileged = c.unprivileged});
        EXPECT_EQ(report, shown(c.message) + "|-1|unchanged|0") << "no file left open";
        EXPECT_EQ(s.folder.entries(), entries_before) << "nothing was created";
    }
}

TEST(FileMessages, LongNamesAreShortenedInTheMiddle) {
    struct Case {
        std::string before, name, after, shown;
    };
    // A message may have 50 characters. With 16 in front, a name of 34 just fits. One of 35 leaves
    // 34 - 3 = 31 for its two ends, split into 16 and 15, so an odd one goes to the front. The
    // last case has 50 - 12 - 19 = 19, less the dots 16, or 8 at each end.
    const std::vector<Case> cases = {
        {"File not found: ", "cat.qpx", "", "File not found: cat.qpx"},
        {"File not found: ", std::string(34, 'a'), "", "File not found: " + std::string(34, 'a')},
        {"File not found: ", std::string(17, 'a') + std::string(18, 'b'), "",
         "File not found: " + std::string(16, 'a') + "..." + std::string(15, 'b')},
        {"Cannot open ", "art/" + std::string(60, 'x') + "/cat.qpx", ": permission denied",
         "Cannot open art/xxxx.../cat.qpx: permission denied"},
    };
    for (const Case& c : cases) {
        const std::string message = fitted_message(c.before, c.name, c.after);
        EXPECT_EQ(message, c.shown);
        EXPECT_LE(message.size(), 50u);
    }
}

} // namespace
} // namespace cellpaint::testing
