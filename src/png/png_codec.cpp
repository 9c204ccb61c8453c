#include "png/png_codec.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <new>

namespace cellpaint::png {

namespace {

// libpng reports through these: an error jumps back to the setjmp of the call that started the
// work, with its message kept; warnings are dropped, so nothing reaches stderr.
struct Messages {
    char error[160] = "";
};

[[noreturn]] void on_error(png_structp png, png_const_charp message) {
    auto* messages = static_cast<Messages*>(png_get_error_ptr(png));
    std::strncpy(messages->error, message ? message : "unknown error", sizeof messages->error - 1);
    png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

// ---- Encoding ----

struct Writer {
    Messages messages;
    std::vector<std::uint8_t> bytes;
};

void write_bytes(png_structp png, png_bytep data, png_size_t length) {
    auto* writer = static_cast<Writer*>(png_get_io_ptr(png));
    bool full = false;
    try {
        writer->bytes.insert(writer->bytes.end(), data, data + length);
    } catch (const std::bad_alloc&) {
        full = true;
    }
    // Outside the handler: a jump must not leave an exception behind.
    if (full) png_error(png, "out of memory");
}

void flush_nothing(png_structp) {}

class WriteStruct {
  public:
    explicit WriteStruct(Messages& messages)
        : png_(png_create_write_struct(PNG_LIBPNG_VER_STRING, &messages, on_error, on_warning)),
          info_(png_ ? png_create_info_struct(png_) : nullptr) {}
    ~WriteStruct() { png_destroy_write_struct(&png_, info_ ? &info_ : nullptr); }
    WriteStruct(const WriteStruct&) = delete;
    WriteStruct& operator=(const WriteStruct&) = delete;
    png_structp png() const { return png_; }
    png_infop info() const { return info_; }

  private:
    png_structp png_;
    png_infop info_;
};

// Only trivially destructible locals here: an error jumps back into this frame.
bool write_png(png_structp png, png_infop info, Writer& writer, int width, int height,
               const std::uint8_t* indices, const png_color* palette, int entries) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, &writer, write_bytes, flush_nothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 4,
                 PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, palette, entries);
    png_write_info(png, info);
    png_set_packing(png); // one index a byte in, two a byte out
    for (int y = 0; y < height; ++y)
        png_write_row(png, indices + static_cast<std::size_t>(y) * static_cast<std::size_t>(width));
    png_write_end(png, info);
    return true;
}

// ---- Decoding ----

struct Reader {
    Messages messages;
    std::span<const std::uint8_t> bytes;
    std::size_t next = 0;
    int max_side = 0;
    Image image;
    std::vector<std::uint8_t> samples;
    std::vector<png_bytep> rows;
    int channels = 0;
};

void read_bytes(png_structp png, png_bytep data, png_size_t length) {
    auto* reader = static_cast<Reader*>(png_get_io_ptr(png));
    if (reader->bytes.size() - reader->next < length) png_error(png, "the file ends early");
    std::memcpy(data, reader->bytes.data() + reader->next, length);
    reader->next += length;
}

class ReadStruct {
  public:
    explicit ReadStruct(Messages& messages)
        : png_(png_create_read_struct(PNG_LIBPNG_VER_STRING, &messages, on_error, on_warning)),
          info_(png_ ? png_create_info_struct(png_) : nullptr) {}
    ~ReadStruct() { png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr); }
    ReadStruct(const ReadStruct&) = delete;
    ReadStruct& operator=(const ReadStruct&) = delete;
    png_structp png() const { return png_; }
    png_infop info() const { return info_; }

  private:
    png_structp png_;
    png_infop info_;
};

// Chunks that would only be skipped later: dropped unread, so a compressed text or profile
// cannot cost time or memory.
constexpr png_byte ignored_chunks[] = "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iCCP\0iTXt\0oFFs\0pCAL\0"
                                      "pHYs\0sBIT\0sCAL\0sPLT\0sRGB\0tEXt\0tIME\0zTXt";
constexpr int ignored_chunk_count = 17;

enum class Read { done, failed, too_large };

// Only trivially destructible locals here: an error jumps back into this frame.
Read read_png(png_structp png, png_infop info, Reader& reader) {
    if (setjmp(png_jmpbuf(png))) return Read::failed;
    png_set_read_fn(png, &reader, read_bytes);
    // Any side the format allows gets through the header, so that a large image is told by
    // its size; nothing is allocated for the pixels before the limit below.
    png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, ignored_chunks, ignored_chunk_count);
    png_read_info(png, info);

    Image& image = reader.image;
    image.width = static_cast<int>(png_get_image_width(png, info));
    image.height = static_cast<int>(png_get_image_height(png, info));
    if (image.width > reader.max_side || image.height > reader.max_side) return Read::too_large;
    const int colour_type = png_get_color_type(png, info);
    image.indexed = colour_type == PNG_COLOR_TYPE_PALETTE;
    if (image.indexed) {
        png_colorp colours = nullptr;
        int count = 0;
        if (png_get_PLTE(png, info, &colours, &count) != PNG_INFO_PLTE || count < 1)
            png_error(png, "no palette");
        image.palette.resize(static_cast<std::size_t>(count));
        for (int k = 0; k < count; ++k)
            image.palette[k] = {colours[k].red, colours[k].green, colours[k].blue, 255};
        png_bytep alpha = nullptr;
        int alpha_count = 0;
        if (png_get_tRNS(png, info, &alpha, &alpha_count, nullptr) == PNG_INFO_tRNS && alpha)
            for (int k = 0; k < std::min(alpha_count, count); ++k)
                image.palette[k].alpha = alpha[k];
        png_set_packing(png);
    } else {
        png_set_expand(png);
        png_set_scale_16(png);
        png_set_gray_to_rgb(png);
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    reader.channels = png_get_channels(png, info);
    const std::size_t width = static_cast<std::size_t>(image.width);
    const std::size_t row_bytes = png_get_rowbytes(png, info);
    const bool expected =
        image.indexed ? reader.channels == 1 : reader.channels == 3 || reader.channels == 4;
    if (!expected || row_bytes != width * static_cast<std::size_t>(reader.channels))
        png_error(png, "unexpected sample layout");
    reader.samples.resize(row_bytes * static_cast<std::size_t>(image.height));
    reader.rows.resize(static_cast<std::size_t>(image.height));
    for (std::size_t y = 0; y < reader.rows.size(); ++y)
        reader.rows[y] = reader.samples.data() + y * row_bytes;
    png_read_image(png, reader.rows.data());
    png_read_end(png, nullptr);
    return Read::done;
}

} // namespace

Encoding encode_indexed(int width, int height, std::span<const std::uint8_t> indices,
                        std::span<const Rgb> palette) {
    Encoding result;
    if (width < 1 || height < 1 || width > 1'000'000 || height > 1'000'000) {
        result.error = "image sides must be 1 to 1000000 pixels";
        return result;
    }
    if (indices.size() / static_cast<std::size_t>(width) != static_cast<std::size_t>(height) ||
        indices.size() % static_cast<std::size_t>(width) != 0) {
        result.error = "the pixel count does not match the sides";
        return result;
    }
    if (palette.empty() || palette.size() > 16) {
        result.error = "a palette of 1 to 16 entries is needed";
        return result;
    }
    if (std::any_of(indices.begin(), indices.end(),
                    [&palette](std::uint8_t i) { return i >= palette.size(); })) {
        result.error = "a pixel's index lies outside the palette";
        return result;
    }
    png_color colours[16];
    for (std::size_t k = 0; k < palette.size(); ++k)
        colours[k] = {palette[k].red, palette[k].green, palette[k].blue};

    try {
        Writer writer;
        const WriteStruct png(writer.messages);
        if (!png.png() || !png.info()) {
            result.error = "out of memory";
            return result;
        }
        if (!write_png(png.png(), png.info(), writer, width, height, indices.data(), colours,
                       static_cast<int>(palette.size()))) {
            result.error = writer.messages.error;
            return result;
        }
        result.bytes = std::move(writer.bytes);
    } catch (const std::bad_alloc&) {
        result.error = "out of memory";
    }
    return result;
}

Decoding decode(std::span<const std::uint8_t> bytes, int max_side) {
    Decoding result;
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) {
        result.failure = Failure::not_png;
        return result;
    }
    try {
        Reader reader;
        reader.bytes = bytes;
        reader.max_side = std::max(max_side, 1);
        const ReadStruct png(reader.messages);
        if (!png.png() || !png.info()) {
            result.failure = Failure::damaged;
            result.error = "out of memory";
            return result;
        }
        const Read read = read_png(png.png(), png.info(), reader);
        Image& image = reader.image;
        if (read != Read::failed) {
            result.width = image.width;
            result.height = image.height;
        }
        if (read != Read::done) {
            result.failure = read == Read::failed ? Failure::damaged : Failure::too_large;
            if (read == Read::failed) result.error = reader.messages.error;
            return result;
        }
        if (image.indexed) {
            image.indices = std::move(reader.samples);
            // libpng leaves indices beyond the palette to the reader.
            if (std::any_of(image.indices.begin(), image.indices.end(),
                            [&image](std::uint8_t i) { return i >= image.palette.size(); })) {
                result.failure = Failure::damaged;
                result.error = "a pixel's index lies outside the palette";
                return result;
            }
        } else {
            const auto channels = static_cast<std::size_t>(reader.channels);
            image.pixels.resize(reader.samples.size() / channels);
            for (std::size_t i = 0; i < image.pixels.size(); ++i) {
                const std::uint8_t* s = reader.samples.data() + i * channels;
                image.pixels[i] = {s[0], s[1], s[2], channels == 4 ? s[3] : std::uint8_t{255}};
            }
        }
        result.image = std::move(image);
    } catch (const std::bad_alloc&) {
        result.failure = Failure::damaged;
        result.error = "out of memory";
    }
    return result;
}

} // namespace cellpaint::png
