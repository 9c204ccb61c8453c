// The PNG import on arbitrary bytes, as they come and with every chunk's check value made
// right, so that mutations reach past the checks into the chunks themselves. Besides not
// failing, an image is either refused with a one-line reason or becomes a whole picture: its
// size 2..100, every cell a colour 0..15 and every palette entry a colour, a picture file that
// reads back as itself, and exported again it imports as the same picture. The input's size
// does not count: its pixel data followed by 64 MiB of compressed zeros imports as it did.
// Under the fuzzer, no import takes more than 100 ms of processor time, and the slowest is told
// at the end.

#include <algorithm>
#include <array>
#include <ctime>
#include <vector>

#include "files/png_pictures.h"
#include "fuzz_support.h"
#include "support/png_files.h"

namespace {

std::uint32_t crc32(const std::uint8_t* data, std::size_t size) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i)
        c = table[(c ^ data[i]) & 255] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// The bytes with the check value of each whole chunk after the signature recomputed.
std::vector<std::uint8_t> with_right_checks(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes(data, data + size);
    std::size_t at = 8;
    while (at + 12 <= bytes.size()) {
        const std::size_t length = std::size_t{bytes[at]} << 24 | std::size_t{bytes[at + 1]} << 16 |
                                   std::size_t{bytes[at + 2]} << 8 | bytes[at + 3];
        if (length > bytes.size() - at - 12) break;
        const std::uint32_t crc = crc32(bytes.data() + at + 4, length + 4);
        for (int k = 0; k < 4; ++k)
            bytes[at + 8 + length + k] = static_cast<std::uint8_t>(crc >> (24 - 8 * k));
        at += length + 12;
    }
    return bytes;
}

double cpu_ms() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Set by libFuzzer's start; the replay of kept inputs among the tests measures no time.
bool fuzzing = false;

struct Slowest {
    double ms = 0;
    ~Slowest() {
        if (fuzzing) std::fprintf(stderr, "slowest import: %.2f ms\n", ms);
    }
} slowest;

cellpaint::PngPicture timed_import(std::span<const std::uint8_t> bytes) {
    const double start = cpu_ms();
    cellpaint::PngPicture imported = cellpaint::png_to_picture(bytes);
    const double ms = cpu_ms() - start;
    slowest.ms = std::max(slowest.ms, ms);
    if (fuzzing) cellpaint::fuzz::check(ms < 100, "an import takes under 100 ms");
    return imported;
}

std::optional<cellpaint::Picture> import(std::span<const std::uint8_t> bytes) {
    using cellpaint::fuzz::check;

    const cellpaint::PngPicture imported = timed_import(bytes);
    if (!imported.picture) {
        check(!imported.refusal.empty(), "a refusal says why");
        check(imported.refusal.find('\n') == std::string::npos, "a refusal is one line");
        check(imported.refusal.size() <= 50, "a refusal fits its row");
        return std::nullopt;
    }
    const cellpaint::Picture& picture = *imported.picture;
    const int n = picture.grid_size();
    check(n >= cellpaint::min_grid_size && n <= cellpaint::max_grid_size,
          "the size is a grid size");
    bool colours = true, beyond_empty = true;
    for (int x = 0; x < cellpaint::max_grid_size; ++x)
        for (int y = 0; y < cellpaint::max_grid_size; ++y) {
            const std::int16_t c = picture.cell(x, y);
            if (x < n && y < n)
                colours = colours && c >= 0 && c <= 15;
            else
                beyond_empty = beyond_empty && c == 0;
        }
    check(colours, "every cell is a colour");
    check(beyond_empty, "no cell beyond the size holds anything");
    check(std::all_of(picture.palette().begin(), picture.palette().end(),
                      [](float v) { return cellpaint::valid_palette_value(v) && v >= 0; }),
          "every palette entry is a colour");

    const cellpaint::PictureDecoding file =
        cellpaint::decode_picture(cellpaint::encode_picture(picture));
    check(file.picture && *file.picture == picture, "the picture file reads back as itself");

    const cellpaint::png::Encoding exported = cellpaint::picture_to_png(picture, 1);
    check(static_cast<bool>(exported), "the picture exports");
    const cellpaint::PngPicture again = cellpaint::png_to_picture(exported.bytes);
    check(again.picture && *again.picture == picture, "exported, it imports as itself");
    return picture;
}

// The image with its pixel data, inflated and compressed again, followed by 64 MiB of zeros: the
// chunks before the first IDAT kept, the IDAT chunks after it replaced. None when the bytes
// hold no pixel data.
std::optional<std::vector<std::uint8_t>> with_zeros_after(const std::vector<std::uint8_t>& bytes) {
    std::size_t at = 8, head = 0;
    std::vector<std::uint8_t> stream;
    while (at + 12 <= bytes.size()) {
        const std::size_t length = std::size_t{bytes[at]} << 24 | std::size_t{bytes[at + 1]} << 16 |
                                   std::size_t{bytes[at + 2]} << 8 | bytes[at + 3];
        if (length > bytes.size() - at - 12) break;
        const bool idat = std::equal(bytes.begin() + at + 4, bytes.begin() + at + 8, "IDAT");
        if (!idat && head != 0) break;
        if (idat && head == 0) head = at;
        if (idat)
            stream.insert(stream.end(), bytes.begin() + at + 8, bytes.begin() + at + 8 + length);
        at += length + 12;
    }
    if (head == 0) return std::nullopt;
    // Inflated as far as it goes; more than the largest image's rows is of no use.
    std::vector<std::uint8_t> rows;
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return std::nullopt;
    z.next_in = stream.data();
    z.avail_in = static_cast<uInt>(stream.size());
    for (int status = Z_OK; status == Z_OK && rows.size() < (std::size_t{64} << 20);) {
        const std::size_t done = rows.size();
        rows.resize(done + 65536);
        z.next_out = rows.data() + done;
        z.avail_out = 65536;
        status = inflate(&z, Z_NO_FLUSH);
        rows.resize(rows.size() - z.avail_out);
    }
    inflateEnd(&z);
    return cellpaint::testing::png_with_zeros_after({bytes.data(), head}, rows, 64);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzing = true;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    import({data, size});
    const std::vector<std::uint8_t> checked = with_right_checks(data, size);
    const std::optional<cellpaint::Picture> picture = import(checked);
    if (const auto bombed = with_zeros_after(checked)) {
        const std::optional<cellpaint::Picture> again = import(*bombed);
        if (picture)
            cellpaint::fuzz::check(again && *again == *picture,
                                   "compressed zeros after the pixels change nothing");
    }
    return 0;
}
