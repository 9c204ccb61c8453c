#include "png/png_codec.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <exception>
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
    ImageSink* sink = nullptr;
    Header header;
    bool started = false;          // the sink took the header
    std::uint64_t pixels_left = 0; // until the last row is in
    bool stopped = false;          // by the sink
    bool ended = false;            // the end chunk was read
    std::exception_ptr thrown;     // by the sink, to be raised again outside libpng
};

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

// The sink's answer; whatever it throws is kept, since no exception may cross libpng.
template <typename Call> bool ask_sink(Reader& reader, Call call) noexcept {
    try {
        if (call(*reader.sink)) return true;
    } catch (...) {
        reader.thrown = std::current_exception();
    }
    reader.stopped = true;
    return false;
}

// The callbacks below leave through png_error: only trivially destructible locals in them.

void on_info(png_structp png, png_infop info) {
    auto& reader = *static_cast<Reader*>(png_get_progressive_ptr(png));
    Header& header = reader.header;
    header.width = static_cast<int>(png_get_image_width(png, info));
    header.height = static_cast<int>(png_get_image_height(png, info));
    header.interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    header.bits_per_pixel = png_get_bit_depth(png, info) * png_get_channels(png, info);
    header.indexed = png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE;
    if (header.indexed) {
        png_colorp colours = nullptr;
        int count = 0;
        if (png_get_PLTE(png, info, &colours, &count) != PNG_INFO_PLTE || count < 1)
            png_error(png, "no palette");
        png_bytep alpha = nullptr;
        int alpha_count = 0;
        if (png_get_tRNS(png, info, &alpha, &alpha_count, nullptr) != PNG_INFO_tRNS || !alpha)
            alpha_count = 0;
        header.palette.resize(static_cast<std::size_t>(count)); // within the reserve: no throw
        for (int k = 0; k < count; ++k)
            header.palette[k] = {colours[k].red, colours[k].green, colours[k].blue,
                                 k < alpha_count ? alpha[k] : png_byte{255}};
        png_set_packing(png);
    } else {
        png_set_expand(png);
        png_set_scale_16(png);
        png_set_gray_to_rgb(png);
        png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    }
    if (!ask_sink(reader, [&header](ImageSink& sink) { return sink.header(header); }))
        png_error(png, "stopped");
    // Only now, with the sides accepted, are the row buffers made.
    png_read_update_info(png, info);
    const std::size_t channels = header.indexed ? 1 : 4;
    if (png_get_channels(png, info) != channels ||
        png_get_rowbytes(png, info) != static_cast<std::size_t>(header.width) * channels)
        png_error(png, "unexpected sample layout");
    reader.pixels_left =
        static_cast<std::uint64_t>(header.width) * static_cast<std::uint64_t>(header.height);
    reader.started = true;
}

void on_row(png_structp png, png_bytep row, png_uint_32 number, int pass) {
    auto& reader = *static_cast<Reader*>(png_get_progressive_ptr(png));
    const Header& header = reader.header;
    if (!row || reader.pixels_left == 0) return;
    Pixels pixels;
    if (header.interlaced) {
        pixels.y = static_cast<int>(PNG_ROW_FROM_PASS_ROW(number, pass));
        pixels.first = PNG_PASS_START_COL(pass);
        pixels.step = 1 << PNG_PASS_COL_SHIFT(pass);
        pixels.count = static_cast<int>(
            PNG_PASS_COLS(static_cast<png_uint_32>(header.width), static_cast<unsigned>(pass)));
    } else {
        pixels.y = static_cast<int>(number);
        pixels.count = header.width;
    }
    if (pixels.y >= header.height || pixels.count <= 0) return;
    const auto count = static_cast<std::size_t>(pixels.count);
    if (header.indexed) {
        // libpng leaves indices beyond the palette to the reader.
        for (std::size_t i = 0; i < count; ++i)
            if (row[i] >= header.palette.size()) png_error(png, "an index beyond the palette");
        pixels.samples = {row, count};
    } else {
        pixels.samples = {row, 4 * count};
    }
    reader.pixels_left -= std::min<std::uint64_t>(reader.pixels_left, count);
    if (!ask_sink(reader, [&pixels](ImageSink& sink) { return sink.pixels(pixels); }))
        png_error(png, "stopped");
}

void on_end(png_structp png, png_infop) {
    static_cast<Reader*>(png_get_progressive_ptr(png))->ended = true;
}

// The chunk that starts at `at`: where it ends, or the end of the bytes where it goes beyond
// them.
struct Chunk {
    std::size_t end = 0;
    bool whole = false;
};

Chunk chunk_at(std::span<const std::uint8_t> bytes, std::size_t at) {
    const std::size_t left = bytes.size() - at;
    if (left < 12) return {bytes.size(), false};
    const std::size_t length = std::size_t{bytes[at]} << 24 | std::size_t{bytes[at + 1]} << 16 |
                               std::size_t{bytes[at + 2]} << 8 | bytes[at + 3];
    if (length > left - 12) return {bytes.size(), false};
    return {at + 12 + length, true};
}

enum class Read { done, failed, stopped };

// Only trivially destructible locals here: an error jumps back into this frame. The bytes go
// to libpng a chunk at a time, so that reading can end with the chunk holding the last row.
Read read_png(png_structp png, png_infop info, Reader& reader,
              std::span<const std::uint8_t> bytes) {
    if (setjmp(png_jmpbuf(png))) return reader.stopped ? Read::stopped : Read::failed;
    // Any side the format allows gets through the header, so that the sink is told the size;
    // nothing is allocated for the pixels before it accepts it.
    png_set_user_limits(png, 0x7fffffff, 0x7fffffff);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, ignored_chunks, ignored_chunk_count);
    png_set_progressive_read_fn(png, &reader, on_info, on_row, on_end);
    // Reading ends before the stream's check value, so there is no use computing it.
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
    // libpng reads the pushed bytes and never writes them.
    auto* data = const_cast<png_bytep>(bytes.data());
    png_process_data(png, info, data, 8); // the signature
    std::size_t at = 8;
    bool cut = false; // the last chunk pushed goes on beyond the bytes
    while (at < bytes.size() && !reader.ended && !(reader.started && reader.pixels_left == 0)) {
        const Chunk chunk = chunk_at(bytes, at);
        cut = !chunk.whole;
        png_process_data(png, info, data + at, chunk.end - at);
        at = chunk.end;
    }
    if (!reader.started || reader.pixels_left > 0 || cut)
        png_error(png, reader.ended ? "too little image data" : "the file ends early");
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

Decoding decode(std::span<const std::uint8_t> bytes, ImageSink& sink) {
    Decoding result;
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) {
        result.failure = Failure::not_png;
        return result;
    }
    try {
        Reader reader;
        reader.sink = &sink;
        reader.header.palette.reserve(256); // the most a palette can hold
        Read read = Read::failed;
        {
            const ReadStruct png(reader.messages);
            if (!png.png() || !png.info()) {
                result.failure = Failure::damaged;
                result.error = "out of memory";
                return result;
            }
            read = read_png(png.png(), png.info(), reader, bytes);
        }
        if (reader.thrown) std::rethrow_exception(reader.thrown);
        if (read == Read::stopped) result.failure = Failure::stopped;
        if (read == Read::failed) {
            result.failure = Failure::damaged;
            result.error = reader.messages.error;
        }
    } catch (const std::bad_alloc&) {
        result.failure = Failure::damaged;
        result.error = "out of memory";
    }
    return result;
}

} // namespace cellpaint::png
