#pragma once

// PNG files for the tests, made and read with libpng directly, so the library under test is
// checked against libpng itself rather than against its own reading.

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace cellpaint::testing {

using PngBytes = std::vector<std::uint8_t>;

struct PngRecipe {
    int width = 1;
    int height = 1;
    int colour_type = PNG_COLOR_TYPE_RGB;
    int bit_depth = 8;
    bool interlaced = false;
    std::vector<int> samples = {}; // width x height x channels, row by row from the top
    std::vector<png_color> palette = {};
    std::vector<std::uint8_t> palette_alpha = {}; // a tRNS chunk for a palette image
    std::optional<png_color_16> transparent = {}; // a tRNS chunk for a gray or RGB image
};

inline int png_channels(int colour_type) {
    switch (colour_type) {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_PALETTE:
        return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return 2;
    case PNG_COLOR_TYPE_RGB:
        return 3;
    default:
        return 4;
    }
}

namespace png_detail {
inline void fail(png_structp, png_const_charp message) {
    throw std::runtime_error(message);
}
inline void quiet(png_structp, png_const_charp) {}
inline void append(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<PngBytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}
inline void flush(png_structp) {}
} // namespace png_detail

// The file the recipe describes; samples are packed into the bit depth as they are.
// libpng's errors leave as exceptions: the test program is C++ throughout and built with
// unwind tables, and a failure here is the test's own mistake.
inline PngBytes make_png(const PngRecipe& recipe) {
    PngBytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, png_detail::fail,
                                              png_detail::quiet);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, png_detail::append, png_detail::flush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(recipe.width),
                 static_cast<png_uint_32>(recipe.height), recipe.bit_depth, recipe.colour_type,
                 recipe.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!recipe.palette.empty())
        png_set_PLTE(png, info, recipe.palette.data(), static_cast<int>(recipe.palette.size()));
    if (!recipe.palette_alpha.empty())
        png_set_tRNS(png, info, recipe.palette_alpha.data(),
                     static_cast<int>(recipe.palette_alpha.size()), nullptr);
    if (recipe.transparent) {
        png_color_16 colour = *recipe.transparent;
        png_set_tRNS(png, info, nullptr, 0, &colour);
    }
    png_write_info(png, info);
    const int channels = png_channels(recipe.colour_type);
    const std::size_t row_bits = static_cast<std::size_t>(recipe.width) * channels *
                                 static_cast<std::size_t>(recipe.bit_depth);
    std::vector<std::vector<png_byte>> rows(static_cast<std::size_t>(recipe.height),
                                            std::vector<png_byte>((row_bits + 7) / 8));
    std::size_t next = 0;
    for (auto& row : rows) {
        std::size_t bit = 0;
        for (int i = 0; i < recipe.width * channels; ++i) {
            const unsigned value = static_cast<unsigned>(recipe.samples.at(next++));
            if (recipe.bit_depth == 16) {
                row[bit / 8] = static_cast<png_byte>(value >> 8);
                row[bit / 8 + 1] = static_cast<png_byte>(value & 255);
            } else {
                const unsigned shift = 8 - recipe.bit_depth - bit % 8;
                row[bit / 8] = static_cast<png_byte>(row[bit / 8] | value << shift);
            }
            bit += static_cast<std::size_t>(recipe.bit_depth);
        }
    }
    std::vector<png_bytep> pointers;
    for (auto& row : rows)
        pointers.push_back(row.data());
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// An opaque 8-bit RGB image of packed 0xRRGGBB pixels, row by row.
inline PngBytes rgb_png(int width, int height, const std::vector<std::uint32_t>& pixels) {
    PngRecipe recipe{.width = width, .height = height};
    for (const std::uint32_t p : pixels)
        for (const int shift : {16, 8, 0})
            recipe.samples.push_back(static_cast<int>((p >> shift) & 255));
    return make_png(recipe);
}

// An 8-bit RGBA image of packed 0xRRGGBBAA pixels, row by row.
inline PngBytes rgb_png_with_alpha(int width, int height,
                                   const std::vector<std::uint32_t>& pixels) {
    PngRecipe recipe{.width = width, .height = height, .colour_type = PNG_COLOR_TYPE_RGB_ALPHA};
    for (const std::uint32_t p : pixels)
        for (const int shift : {24, 16, 8, 0})
            recipe.samples.push_back(static_cast<int>((p >> shift) & 255));
    return make_png(recipe);
}

// An image as its compressed stream holds it: each row a filter byte and the row's bytes.
struct RawImage {
    int width = 1;
    int height = 1;
    int colour_type = PNG_COLOR_TYPE_RGB;
    int bit_depth = 8;
    bool interlaced = false; // then `rows` holds the seven passes' rows, one after the other
    PngBytes rows = {};
};

// Opaque 8-bit RGB rows of packed 0xRRGGBB pixels, unfiltered.
inline PngBytes filtered_rgb_rows(int width, int height, const std::vector<std::uint32_t>& pixels) {
    PngBytes rows;
    for (int y = 0; y < height; ++y) {
        rows.push_back(0);
        for (int x = 0; x < width; ++x)
            for (const int shift : {16, 8, 0})
                rows.push_back(static_cast<std::uint8_t>(pixels.at(y * width + x) >> shift & 255));
    }
    return rows;
}

namespace png_detail {
// `input` as raw deflate blocks that stand alone: a fresh stream, flushed to a byte boundary,
// not final; several in a row form one valid stream.
inline PngBytes deflated(const std::uint8_t* input, std::size_t size, int flush, int level = 1) {
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("deflateInit2");
    PngBytes out(deflateBound(&z, size) + 16);
    z.next_in = const_cast<Bytef*>(input);
    z.avail_in = static_cast<uInt>(size);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&z, flush);
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    if (status != (flush == Z_FINISH ? Z_STREAM_END : Z_OK)) throw std::runtime_error("deflate");
    return out;
}

constexpr std::size_t megabyte = 1 << 20;

// A megabyte of zeros, compressed.
inline const PngBytes& zero_megabyte() {
    static const PngBytes block = [] {
        const PngBytes zeros(megabyte, 0);
        return deflated(zeros.data(), zeros.size(), Z_FULL_FLUSH, 9);
    }();
    return block;
}

// Chunks written straight into the file, IDAT data cut into chunks of at most `limit` bytes.
class ChunkWriter {
  public:
    ChunkWriter(PngBytes& out, std::size_t limit) : out_(out), limit_(limit) {}
    void chunk(const char* type, const PngBytes& data) {
        open(type);
        out_.insert(out_.end(), data.begin(), data.end());
        close();
    }
    void pixel_data(const std::uint8_t* data, std::size_t size) {
        while (size > 0) {
            if (!open_) open("IDAT");
            const std::size_t part = std::min(size, limit_ - (out_.size() - start_ - 8));
            out_.insert(out_.end(), data, data + part);
            data += part;
            size -= part;
            if (out_.size() - start_ - 8 == limit_) close();
        }
    }
    void end_pixel_data() {
        if (open_) close();
    }

  private:
    void open(const char* type) {
        start_ = out_.size();
        out_.insert(out_.end(), {0, 0, 0, 0});
        out_.insert(out_.end(), type, type + 4);
        open_ = true;
    }
    void close() {
        const std::size_t length = out_.size() - start_ - 8;
        for (int k = 0; k < 4; ++k)
            out_[start_ + k] = static_cast<std::uint8_t>(length >> (24 - 8 * k));
        const uLong crc = crc32(0, out_.data() + start_ + 4, static_cast<uInt>(length + 4));
        for (int k = 0; k < 4; ++k)
            out_.push_back(static_cast<std::uint8_t>(crc >> (24 - 8 * k)));
        open_ = false;
    }
    PngBytes& out_;
    std::size_t limit_;
    std::size_t start_ = 0;
    bool open_ = false;
};
} // namespace png_detail

// A compressed megabyte of zeros takes this many bytes in png_with_zeros_after.
inline std::size_t compressed_zero_megabyte() {
    return png_detail::zero_megabyte().size();
}

// A PNG that starts with `head` (the signature and every chunk before the pixel data) and
// whose compressed pixel data, `rows` as they inflate, goes on after them with `megabytes`
// megabytes of zeros, in IDAT chunks of at most `chunk_limit` bytes, then ends: a whole, valid
// file. It is made from one compressed megabyte repeated, straight into a buffer of its final
// size, so a bomb of any size costs little time and no memory beyond itself.
inline PngBytes png_with_zeros_after(std::span<const std::uint8_t> head,
                                     std::span<const std::uint8_t> rows, std::uint64_t megabytes,
                                     std::size_t chunk_limit = 1 << 16) {
    using namespace png_detail;
    const PngBytes deflated_rows = deflated(rows.data(), rows.size(), Z_FULL_FLUSH);
    const PngBytes& zeros = zero_megabyte();
    const PngBytes last = deflated(nullptr, 0, Z_FINISH);
    uLong adler = adler32(1, rows.data(), static_cast<uInt>(rows.size()));
    const PngBytes megabyte_of_zeros(megabyte, 0);
    const uLong zero_adler = adler32(1, megabyte_of_zeros.data(), megabyte);
    for (std::uint64_t m = 0; m < megabytes; ++m)
        adler = adler32_combine(adler, zero_adler, megabyte);
    const std::uint8_t start[] = {0x78, 0x01};
    const std::uint8_t check[] = {
        static_cast<std::uint8_t>(adler >> 24), static_cast<std::uint8_t>(adler >> 16),
        static_cast<std::uint8_t>(adler >> 8), static_cast<std::uint8_t>(adler)};
    const std::uint64_t stream =
        sizeof start + deflated_rows.size() + megabytes * zeros.size() + last.size() + sizeof check;
    PngBytes out;
    out.reserve(static_cast<std::size_t>(head.size() + stream + 12 * (stream / chunk_limit + 2)));
    out.insert(out.end(), head.begin(), head.end());
    ChunkWriter writer(out, chunk_limit);
    writer.pixel_data(start, sizeof start);
    writer.pixel_data(deflated_rows.data(), deflated_rows.size());
    for (std::uint64_t m = 0; m < megabytes; ++m)
        writer.pixel_data(zeros.data(), zeros.size());
    writer.pixel_data(last.data(), last.size());
    writer.pixel_data(check, sizeof check);
    writer.end_pixel_data();
    writer.chunk("IEND", {});
    return out;
}

// The same for the image `raw`, with a header of its own.
inline PngBytes png_with_zeros_after(const RawImage& raw, std::uint64_t megabytes,
                                     std::size_t chunk_limit = 1 << 16) {
    PngBytes head{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    PngBytes header;
    for (const int side : {raw.width, raw.height})
        for (int k = 0; k < 4; ++k)
            header.push_back(static_cast<std::uint8_t>(side >> (24 - 8 * k)));
    header.insert(header.end(), {static_cast<std::uint8_t>(raw.bit_depth),
                                 static_cast<std::uint8_t>(raw.colour_type), 0, 0,
                                 static_cast<std::uint8_t>(raw.interlaced)});
    png_detail::ChunkWriter(head, 1).chunk("IHDR", header);
    return png_with_zeros_after(head, raw.rows, megabytes, chunk_limit);
}

// What libpng reads of a file without any conversion but one index or sample a byte.
struct PngReadBack {
    png_uint_32 width = 0, height = 0;
    int bit_depth = 0, colour_type = 0;
    std::vector<png_color> palette = {};
    std::vector<std::uint8_t> samples; // row by row
};

inline PngReadBack read_back(const PngBytes& bytes) {
    struct Source {
        const PngBytes* bytes;
        std::size_t next = 0;
    } source{&bytes};
    const auto read = [](png_structp png, png_bytep data, png_size_t length) {
        auto* s = static_cast<Source*>(png_get_io_ptr(png));
        if (s->bytes->size() - s->next < length) png_error(png, "short file");
        std::copy_n(s->bytes->data() + s->next, length, data);
        s->next += length;
    };
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, png_detail::fail, png_detail::quiet);
    png_infop info = png_create_info_struct(png);
    png_set_read_fn(png, &source, read);
    png_read_info(png, info);
    PngReadBack result;
    png_get_IHDR(png, info, &result.width, &result.height, &result.bit_depth, &result.colour_type,
                 nullptr, nullptr, nullptr);
    png_colorp colours = nullptr;
    int count = 0;
    if (png_get_PLTE(png, info, &colours, &count) == PNG_INFO_PLTE)
        result.palette.assign(colours, colours + count);
    if (result.bit_depth < 8) png_set_packing(png);
    png_read_update_info(png, info);
    const std::size_t row_bytes = png_get_rowbytes(png, info);
    result.samples.resize(row_bytes * result.height);
    for (png_uint_32 y = 0; y < result.height; ++y)
        png_read_row(png, result.samples.data() + y * row_bytes, nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return result;
}

} // namespace cellpaint::testing
