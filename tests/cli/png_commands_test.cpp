/*
 * Runs the PNG export and import on real files and checks status, message and what remains in the
 * folder afterwards. Pictures are sent out and back to show that nothing is lost; refusals must
 * give status 2, an exact or prefixed message and no output. The cases build a fresh Folder each,
 * so unlike a shared table they can be reordered freely. The test with oversized compressed data
 * measures processor time and peak memory in child processes, using the two small helpers placed
 * before it.
 */
#include "cli/png_commands.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "files/files_fixture.h"
#include "platform/colour_depth.h"
#include "support/child_process.h"
#include "support/png_files.h"

namespace cellpaint::testing {
namespace {

// Exported at any scale and imported at that scale, or found by itself where the image is over
// 100 a side, a picture comes back as it was; at or under 100 a side, found alone, its
// pixels stay cells.
TEST(PngCommands, PictureComesBackWholeThroughAPng) {
    // An import_scale of 0 leaves the block size to be found by the importer; cells is the grid
    // size expected back, which differs from n when pixels are kept as cells.
    struct Case {
        int n, export_scale, import_scale, cells;
    };
    // The last two cases differ only in the scale asked for: 20 cells at 4 pixels make 80 pixels a
    // side, which come back as 20 cells when told 4, but as 80 when left alone, since 80 is within
    // the limit of 100. By contrast 20 at 8 makes 160, too many for cells, so the blocks are found
    // and 20 comes back.
    for (const Case c : {Case{2, 1, 0, 2}, Case{20, 1, 0, 20}, Case{100, 1, 0, 100},
                         Case{100, 2, 0, 100}, Case{20, 8, 0, 20}, Case{2, 64, 0, 2},
                         Case{100, 64, 0, 100}, Case{20, 4, 4, 20}, Case{20, 4, 0, 80}}) {
        SCOPED_TRACE(std::to_string(c.n) + " at " + std::to_string(c.export_scale) + ", " +
                     std::to_string(c.import_scale));
        const Folder folder;
        const Picture picture = sample_picture(c.n); // 16 different palette entries
        folder.put("pic.qpx", encode_picture(picture));
        const CommandOutcome exported =
            export_png(folder.root(), "pic.qpx", "pic.png", c.export_scale, false);
        ASSERT_EQ(exported.status, 0) << exported.message;
        const CommandOutcome imported =
            import_png(folder.root(), "pic.png", "back.qpx", c.import_scale, false);
        ASSERT_EQ(imported.status, 0) << imported.message;
        const PictureDecoding back = decode_picture(folder.get("back.qpx"));
        ASSERT_TRUE(back.picture);
        EXPECT_EQ(back.picture->grid_size(), c.cells);
        if (c.cells == c.n) {
            // Comparing whole files covers the palette too: a 2 x 2 picture shows at most four
            // colours, yet its unused entries must also survive the trip through the PNG.
            EXPECT_EQ(folder.get("back.qpx"), encode_picture(picture));
        } else {
            // The picture has grown, so the files cannot match; the last corner stands in for the
            // rest. Cell 79 of 80 lies in block 79 / 4 = 19, the last cell of the original 20.
            EXPECT_EQ(back.picture->cell(c.cells - 1, c.cells - 1), picture.cell(c.n - 1, c.n - 1));
        }
    }
}

// Each image breaks one rule and is otherwise acceptable where possible, so that the message can
// be traced to that rule.
TEST(PngCommands, RefusedImportsWriteNothing) {
    // Five a side is the smallest square with room for 17 colours. The first 17 pixels step one
    // component by 4, about one step at 6 bits, so they stay distinct after the reduction; the
    // other eight repeat colour 0.
    std::vector<std::uint32_t> seventeen(25, 0);
    for (std::uint32_t i = 0; i < 17; ++i)
        seventeen[i] = i * 0x040000;
    std::vector<png_color> many;
    std::vector<int> all_of_them;
    // Seventeen palette entries, each with its own green from 0 to 128, and one pixel using each,
    // because the limit is tested on colours in use.
    for (int k = 0; k < 17; ++k) {
        many.push_back({0, static_cast<png_byte>(8 * k), 0});
        all_of_them.push_back(k);
    }
    // Fills the 5 x 5 image with index 0, which adds no further colour.
    all_of_them.resize(25, 0);
    PngRecipe many_used{.width = 5,
                        .height = 5,
                        .colour_type = PNG_COLOR_TYPE_PALETTE,
                        .bit_depth = 8,
                        .samples = all_of_them};
    many_used.palette = many;
    // One pixel has alpha 254, a single step short of opaque, so even the slightest translucency
    // must be refused.
    PngRecipe translucent{.width = 2,
                          .height = 2,
                          .colour_type = PNG_COLOR_TYPE_RGB_ALPHA,
                          .bit_depth = 8,
                          .samples = {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 254, 0, 0, 0, 255}};
    // The last pixel uses entry 1, whose alpha is 128; the transparency comes from the palette
    // here and not from the samples.
    PngRecipe half_entry{.width = 2,
                         .height = 2,
                         .colour_type = PNG_COLOR_TYPE_PALETTE,
                         .bit_depth = 1,
                         .samples = {0, 0, 0, 1}};
    half_entry.palette = {{0, 0, 0}, {9, 9, 9}};
    half_entry.palette_alpha = {255, 128};
    // Sixteen opaque colours fill the palette; a transparent pixel makes one more.
    std::vector<std::uint32_t> sixteen_and_clear;
    // The low byte is alpha. Pixel 0 is opaque black, 0x000000FF, while pixels 16 to 24 are 0, the
    // same black fully clear, so the two must be told apart by alpha alone.
    for (std::uint32_t i = 0; i < 25; ++i)
        sixteen_and_clear.push_back(i < 16 ? i * 0x04000000u | 0xFF : 0);
    // Source for the cut file below: dropping 20 bytes removes the 12 of the closing IEND chunk
    // and 8 from the chunk before it.
    const PngBytes square = rgb_png(4, 4, std::vector<std::uint32_t>(16, 0x808080));

    struct Case {
        const char* what;
        std::optional<PngBytes> file; // none: no file of that name
        std::string message;
    };
    // The 101 x 101 image is one colour throughout, yet 101 is prime: it splits only into 101
    // cells of one pixel or one cell of 101, and both fall outside 2 to 100.
    const Case cases[] = {
        {"not square", rgb_png(3, 2, std::vector<std::uint32_t>(6, 0)),
         "cellpaint: in.png: not square (3 x 2 pixels)"},
        {"too small", rgb_png(1, 1, {0}),
         "cellpaint: in.png: too small (1 x 1 pixels; 2 to 100 a side)"},
        {"too large", rgb_png(101, 101, std::vector<std::uint32_t>(101 * 101, 0)),
         "cellpaint: in.png: too large (101 x 101) and not in uniform blocks"},
        {"seventeen colours", rgb_png(5, 5, seventeen),
         "cellpaint: in.png: more than 16 colours (6 bits a component)"},
        {"seventeen palette colours used", make_png(many_used),
         "cellpaint: in.png: more than 16 colours (6 bits a component)"},
        {"sixteen colours and transparency", rgb_png_with_alpha(5, 5, sixteen_and_clear),
         "cellpaint: in.png: more than 15 colours besides transparency"},
        {"a pixel not quite opaque", make_png(translucent),
         "cellpaint: in.png: partly transparent pixels"},
        {"a partly transparent palette entry in use", make_png(half_entry),
         "cellpaint: in.png: partly transparent pixels"},
        {"not a PNG", PngBytes{'G', 'I', 'F', '8', '9', 'a', 0, 0, 0},
         "cellpaint: in.png: not a PNG image"},
        {"an empty file", PngBytes{}, "cellpaint: in.png: not a PNG image"},
        {"cut short", PngBytes(square.begin(), square.end() - 20),
         "cellpaint: in.png: damaged PNG image (the file ends early)"},
        {"no such file", std::nullopt, "cellpaint: in.png: no such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Folder folder;
        if (c.file) folder.put("in.png", *c.file);
        const CommandOutcome outcome = import_png(folder.root(), "in.png", "out.qpx", 0, false);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.message, c.message);
        // Bounds the part after the file name to 50 characters; the longest here, the "too large"
        // message, has 47.
        EXPECT_LE(outcome.message.size(), std::string("cellpaint: in.png: ").size() + 50);
        EXPECT_EQ(outcome.message.find('\n'), std::string::npos);
        EXPECT_FALSE(folder.has("out.qpx"));
        // Counting entries also catches a temporary or partial file left under some other name.
        EXPECT_EQ(folder.entries().size(), c.file ? 1u : 0u);
    }
}

TEST(PngCommands, RefusedExportsWriteNothing) {
    Picture dark = sample_picture(3);
    // encode_picture writes the NaN into the file as it is, so it is the reading side that has to
    // refuse the entry.
    dark.set_palette_entry(7, std::nanf(""));
    Bytes too_large = encode_picture(sample_picture(2));
    // The first byte is the low byte of the grid size; 101 is one above the largest size allowed.
    too_large[0] = 101;
    struct Case {
        const char* what;
        std::optional<Bytes> file;
        int scale;
        std::string message;
    };
    // An empty file is reported as grid size 0. The last case has a good picture and fails later,
    // in the encoding, so its message names the output and not the input.
    const Case cases[] = {
        {"no such file", std::nullopt, 1, "cellpaint: pic.qpx: no such file"},
        {"an empty file", Bytes{}, 1,
         "cellpaint: pic.qpx: not a picture file: grid size 0 is outside 2..100"},
        {"grid size 101", too_large, 1,
         "cellpaint: pic.qpx: not a picture file: grid size 101 is outside 2..100"},
        {"a palette entry that is no colour", encode_picture(dark), 1,
         "cellpaint: pic.qpx: not a picture file: palette entry 7 is not a colour"},
        {"scale 65", encode_picture(sample_picture(2)), 65, "cellpaint: out.png: cannot encode"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Folder folder;
        if (c.file) folder.put("pic.qpx", *c.file);
        const CommandOutcome outcome =
            export_png(folder.root(), "pic.qpx", "out.png", c.scale, false);
        EXPECT_EQ(outcome.status, 2);
        // Compares only the beginning, which leaves the message free to add details after it.
        EXPECT_TRUE(outcome.message.starts_with(c.message)) << outcome.message;
        EXPECT_FALSE(folder.has("out.png"));
    }
}

TEST(PngCommands, ExistingOutputIsReplacedOnlyWhenForced) {
    const Picture picture = sample_picture(5);
    // At scale 2 the 5 cells become 10 pixels a side. The imports below pass scale 0, so those
    // pixels stay cells and the result is a picture of 10 cells, not the original of 5.
    const png::Encoding png = picture_to_png(picture, 2);
    const Bytes old(30000, 0xAB); // longer than either output
    struct Case {
        const char* what;
        bool import;
        bool force;
    };
    for (const Case c : {Case{"export", false, false}, Case{"forced export", false, true},
                         Case{"import", true, false}, Case{"forced import", true, true}}) {
        SCOPED_TRACE(c.what);
        const Folder folder;
        folder.put("pic.qpx", encode_picture(picture));
        folder.put("pic.png", png.bytes);
        const std::string out = c.import ? "out.qpx" : "out.png";
        folder.put(out, old);
        const CommandOutcome outcome = c.import
                                           ? import_png(folder.root(), "pic.png", out, 0, c.force)
                                           : export_png(folder.root(), "pic.qpx", out, 2, c.force);
        if (c.force) {
            EXPECT_EQ(outcome.status, 0) << outcome.message;
            // The import is compared with a direct conversion of the same PNG because its grid
            // differs from the source picture. Equality of the whole file also shows that no tail
            // of the 30000 old bytes remains.
            EXPECT_EQ(folder.get(out),
                      c.import ? encode_picture(*png_to_picture(png.bytes).picture) : png.bytes);
        } else {
            EXPECT_EQ(outcome.status, 2);
            EXPECT_EQ(outcome.message,
                      "cellpaint: " + out + ": already exists (--force replaces it)");
            EXPECT_EQ(folder.get(out), old);
        }
        // The two inputs and the output: neither a refusal nor a replacement may leave a helper
        // file behind.
        EXPECT_EQ(folder.entries().size(), 3u);
    }
}

TEST(PngCommands, FailedWriteIsToldAndLeavesNothing) {
    const Folder folder;
    folder.put("pic.qpx", encode_picture(sample_picture(2)));
    const CommandOutcome outcome =
        export_png(folder.root(), "pic.qpx", "missing/out.png", 1, false);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.message, "cellpaint: missing/out.png: cannot write: no such directory");
    // The missing directory must not be created for the output, nor anything else be left beside
    // the input.
    EXPECT_EQ(folder.entries(), std::set<std::string>{"pic.qpx"});
    // A name from outside cannot break the message's line.
    EXPECT_EQ(import_png(folder.root(), "a\nb\t.png", "out.qpx", 0, false).message,
              "cellpaint: a\\nb\\t.png: no such file");
}

// An image of n x n cells of k x k pixels each, cell (c, r) in colour `colour(c, r)` of 16
// grays; `odd` pixels, given as (x, y), take another colour.
double cpu_seconds() {
    // Sums user and system time of the whole process. Processor time is used instead of the clock
    // so that waiting for a busy machine does not count against the limit.
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

long peak_kib() {
    // ru_maxrss is a high-water mark that does not fall when memory is freed, and Linux gives it
    // in KiB. A difference of two readings therefore shows growth beyond the earlier peak, not
    // current use.
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Compressed data that goes on after the last row is never inflated, and nothing grows with
// the file: each bomb, made beforehand, is answered in a child of its own in a fraction of a
// second, with no more memory than the file itself and a little besides.
TEST(PngCommands, PngBombsAreAnsweredQuicklyInLittleMemory) {
    // A row is 301 bytes: the filter byte and three bytes for each of 100 pixels.
    const RawImage black{.width = 100, .height = 100, .rows = PngBytes(100 * 301, 0)};
    // The seven passes of 6400 x 6400 bytes of gray: the largest interlaced image taken.
    RawImage largest{
        .width = 6400, .height = 6400, .colour_type = PNG_COLOR_TYPE_GRAY, .interlaced = true};
    // Each row of a pass has its own filter byte, hence the 1 +. The first pass has 800 rows of
    // 801 bytes; over the seven passes there are 12000 rows, making 40,960,000 pixels and 12,000
    // filter bytes.
    for (int pass = 0; pass < 7; ++pass)
        largest.rows.resize(largest.rows.size() +
                            PNG_PASS_ROWS(6400u, pass) * (1 + PNG_PASS_COLS(6400u, pass)));
    // Room left for the chunks' own bytes.
    const std::uint64_t file_megabytes = ((64u << 20) - (64u << 10)) / compressed_zero_megabyte();
    // The memory beyond the file allows for the program's code first brought in and for the
    // sanitizers' bookkeeping; a decoder that kept the compressed data or the image's samples
    // would need tens of megabytes more.
    struct Case {
        const char* what;
        // A reference, so the images must outlive the table and are not copied for each case.
        const RawImage& raw;
        std::uint64_t zero_megabytes;
        std::size_t chunk_limit;
        long memory_kib;        // beyond the file
        bool from_file = false; // read by --import-png, else converted in memory
    };
    // A chunk limit of 2^31 keeps the compressed data in one chunk, while 2^16 spreads it over
    // many. The last limit is 56 MiB because the interlaced image needs 6400 x 6400 bytes, 40000
    // KiB, to be held at one byte a pixel.
    const Case cases[] = {
        {"1 GiB of zeros after the rows", black, 1024, 1 << 16, 8 << 10},
        {"a 64 MiB file in one chunk", black, file_megabytes, std::size_t{1} << 31, 8 << 10},
        // Under the sanitizers the file's buffer has a shadow of an eighth of its size.
        {"a 64 MiB file imported", black, file_megabytes, 1 << 16, 16 << 10, true},
        // One byte a pixel is kept while the passes come in.
        {"the largest interlaced image", largest, 0, 1 << 16, 56 << 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Folder folder;
        PngBytes bomb = png_with_zeros_after(c.raw, c.zero_megabytes, c.chunk_limit);
        // Taken now because bomb may be emptied just below, while the size is still needed for the
        // accounting and the printed line.
        const std::size_t size = bomb.size();
        EXPECT_LE(size, 64u << 20);
        if (c.from_file) {
            folder.put("bomb.png", bomb);
            bomb = {};
        }
        // A separate process gives each case its own peak, which would otherwise still hold the
        // mark of a larger case before it. The child can answer only in text: three numbers, or
        // the refusal message.
        const std::string report = in_child([&] {
            // Both readings come before the conversion and after the image was built, so making
            // the test data is not charged to the decoder.
            const long before = peak_kib();
            const double start = cpu_seconds();
            int cells = 0;
            if (c.from_file) {
                const CommandOutcome outcome =
                    import_png(folder.root(), "bomb.png", "out.qpx", 0, false);
                if (outcome.status != 0) return outcome.message;
                cells = folder.get("out.qpx").at(0); // the grid size's low byte
            } else {
                const PngPicture taken = png_to_picture(bomb);
                if (!taken.picture) return taken.refusal;
                cells = taken.picture->grid_size();
            }
            const double seconds = cpu_seconds() - start;
            // The file read in is part of the peak.
            const long file = c.from_file ? static_cast<long>(size >> 10) : 0;
            char line[100];
            std::snprintf(line, sizeof line, "%d %.3f %ld", cells, seconds,
                          peak_kib() - before - file);
            return std::string(line);
        });
        int cells = 0;
        double seconds = 0;
        long memory = 0;
        // A refusal does not scan as three numbers, so the assertion stops here and prints the
        // message the child returned.
        ASSERT_EQ(std::sscanf(report.c_str(), "%d %lf %ld", &cells, &seconds, &memory), 3)
            << report;
        // The black image keeps its 100 pixels as cells; the interlaced one gives 6400 / 64 = 100.
        EXPECT_EQ(cells, 100);
        EXPECT_LT(seconds, 0.5);
        EXPECT_LT(memory, c.memory_kib);
        std::printf("%s: %zu bytes, %.3f s, %ld KiB beyond the file\n", c.what, size, seconds,
                    memory);
    }
}

// Through any of the file's names, even with --force, the input is never replaced.
TEST(PngCommands, NeitherCommandWritesOverItsOwnInput) {
    const Bytes picture = encode_picture(sample_picture(3));
    const Bytes png = picture_to_png(sample_picture(3), 1).bytes;
    struct Case {
        const char* what;
        bool import;
        std::string input, output;
    };
    const Case cases[] = {
        {"export onto its own name", false, "p.qpx", "p.qpx"},
        {"export onto another spelling of it", false, "p.qpx", "./sub/../p.qpx"},
        {"export onto a hard link", false, "p.qpx", "hard.qpx"},
        {"export onto a symbolic link", false, "p.qpx", "soft.png"},
        {"export from the link onto the file", false, "soft.png", "p.qpx"},
        {"import onto its own name", true, "p.png", "p.png"},
    };
    // Runs the table twice: with short names under the folder's own root, then with full paths
    // under the working directory, so both ways of resolving a name must notice the same file.
    for (const bool confined : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (confined ? "" : ", from the working directory"));
            const Folder folder;
            folder.put("p.qpx", picture);
            folder.put("p.png", png);
            // The spelling "./sub/../p.qpx" passes through this directory, so it has to exist for
            // the path to lead to the file.
            std::filesystem::create_directory(folder / "sub");
            std::filesystem::create_hard_link(folder / "p.qpx", folder / "hard.qpx");
            // The link's target is relative to the link's own directory, so it resolves the same
            // from any working directory.
            std::filesystem::create_symlink("p.qpx", folder / "soft.png");
            const FileRoot root = confined ? folder.root() : FileRoot::working_directory();
            const auto name = [&](const std::string& n) { return confined ? n : folder / n; };
            const std::set<std::string> before = folder.entries();
            // Forced in both branches, as the refusal for an existing output would otherwise be
            // enough to protect the input and the identity check would go untested.
            const CommandOutcome outcome =
                c.import ? import_png(root, name(c.input), name(c.output), 0, true)
                         : export_png(root, name(c.input), name(c.output), 1, true);
            EXPECT_EQ(outcome.status, 2);
            EXPECT_EQ(outcome.message,
                      "cellpaint: " + name(c.output) + ": is the same file as " + name(c.input));
            EXPECT_EQ(folder.get("p.qpx"), picture);
            EXPECT_EQ(folder.get("p.png"), png);
            // The names must be unchanged as well, so a link may not be swapped for a new file
            // under another name.
            EXPECT_EQ(folder.entries(), before);
        }
    }
    // Another file is still replaced when forced.
    const Folder folder;
    folder.put("p.qpx", picture);
    folder.put("q.qpx", png);
    EXPECT_EQ(export_png(folder.root(), "p.qpx", "q.qpx", 1, true).status, 0);
    EXPECT_EQ(folder.get("q.qpx"), png);
}

} // namespace
} // namespace cellpaint::testing
