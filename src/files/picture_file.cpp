/*
 * Converts between raw bytes and pictures or palettes. Decoding goes through `Reader`, which
 * checks every offset against the end, so the decoders compare sizes themselves wherever missing
 * bytes must not pass for zeros. Both decoders share `palette_at`, so a palette meets the same
 * test in either kind of file. Encoding writes the same layout through a pointer that each put
 * function returns advanced.
 */
#include "files/picture_file.h"

#include <bit>
#include <cmath>

namespace cellpaint {

namespace {

// Values at fixed offsets; every byte past the end reads as 0, as a short file is read.
class Reader {
  public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::int16_t int16_at(std::size_t offset) const {
        // The cast restores the sign: bytes FF FF give -1, not 65535.
        return static_cast<std::int16_t>(byte(offset) | byte(offset + 1) << 8);
    }
    float real_at(std::size_t offset) const {
        const std::uint32_t bits = static_cast<std::uint32_t>(byte(offset)) |
                                   static_cast<std::uint32_t>(byte(offset + 1)) << 8 |
                                   static_cast<std::uint32_t>(byte(offset + 2)) << 16 |
                                   static_cast<std::uint32_t>(byte(offset + 3)) << 24;
        return std::bit_cast<float>(bits);
    }

  private:
    std::uint32_t byte(std::size_t offset) const {
        return offset < bytes_.size() ? bytes_[offset] : 0;
    }
    std::span<const std::uint8_t> bytes_;
};

std::uint8_t* put_int16(std::uint8_t* out, std::int16_t value) {
    const auto bits = static_cast<std::uint16_t>(value);
    *out++ = static_cast<std::uint8_t>(bits & 0xFF);
    *out++ = static_cast<std::uint8_t>(bits >> 8);
    return out;
}

std::uint8_t* put_real(std::uint8_t* out, float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        *out++ = static_cast<std::uint8_t>((bits >> shift) & 0xFF);
    return out;
}

// The palette block at `offset`, or the reason it cannot be shown.
PaletteDecoding palette_at(const Reader& reader, std::size_t offset) {
    PaletteDecoding result;
    Palette palette{};
    for (std::size_t k = 0; k < palette.size(); ++k) {
        palette[k] = reader.real_at(offset + 4 * k);
        // One bad entry refuses the whole block; `result.palette` is set only after all 16 pass.
        if (!valid_palette_value(palette[k])) {
            result.refusal = "palette entry " + std::to_string(k) + " is not a colour";
            return result;
        }
    }
    result.palette = palette;
    return result;
}

} // namespace

bool valid_palette_value(float value) {
    if (value == -1.0f) return true;
    // Also false for NaN.
    if (!(value >= 0.0f && value <= 16777215.0f) || std::trunc(value) != value) return false;
    // The range test above keeps this cast defined. Each component takes a byte, the lowest first:
    // 256 passes as 0, 1, 0, while 64 fails because its low byte exceeds 63.
    const auto packed = static_cast<std::uint32_t>(value);
    return (packed & 0xFF) <= 63 && (packed >> 8 & 0xFF) <= 63 && (packed >> 16) <= 63;
}

PictureDecoding decode_picture(std::span<const std::uint8_t> bytes) {
    const Reader reader(bytes);
    PictureDecoding result;
    const int n = reader.int16_at(0);
    // An empty file reads as size 0 and stops here. Checking first also keeps a negative size out
    // of `picture_file_size`, which converts it to unsigned.
    if (n < min_grid_size || n > max_grid_size) {
        result.refusal = "grid size " + std::to_string(n) + " is outside " +
                         std::to_string(min_grid_size) + ".." + std::to_string(max_grid_size);
        return result;
    }
    // A palette read as zeros past the end would black out every colour on the screen.
    result.palette_cut_off = bytes.size() < picture_file_size(n);
    // For n = 2 the full size is 74 bytes and the palette starts at 10; a file of 73 takes the
    // whole default palette, not 15 entries of its own.
    PaletteDecoding palette;
    if (result.palette_cut_off)
        palette.palette = default_palette;
    else
        palette = palette_at(reader, picture_file_size(n) - palette_block_size);
    if (!palette.palette) {
        result.refusal = std::move(palette.refusal);
        return result;
    }
    Picture picture;
    (void)picture.set_grid_size(n);
    // Columns are stored one after another: with n = 3, cell (1, 2) is at byte 2 + 2 * 5 = 12.
    for (int x = 0; x < n; ++x)
        for (int y = 0; y < n; ++y)
            picture.set_cell(x, y, reader.int16_at(2 + 2 * static_cast<std::size_t>(x * n + y)));
    for (std::size_t k = 0; k < palette.palette->size(); ++k)
        picture.set_palette_entry(static_cast<int>(k), (*palette.palette)[k]);
    result.picture = std::move(picture);
    return result;
}

PaletteDecoding decode_palette(std::span<const std::uint8_t> bytes) {
    // Zeros are valid colours, so `palette_at` alone would accept a short file as partly black.
    if (bytes.size() < palette_block_size) {
        PaletteDecoding result;
        result.cut_off = true;
        return result;
    }
    return palette_at(Reader(bytes), 0);
}

std::vector<std::uint8_t> encode_picture(const Picture& picture) {
    const int n = picture.grid_size();
    std::vector<std::uint8_t> bytes(picture_file_size(n));
    // The buffer already has its exact final size, so the writes below must add up to
    // `picture_file_size(n)`.
    std::uint8_t* out = put_int16(bytes.data(), static_cast<std::int16_t>(n));
    for (int x = 0; x < n; ++x)
        for (int y = 0; y < n; ++y)
            out = put_int16(out, picture.cell(x, y));
    for (const float value : picture.palette())
        out = put_real(out, value);
    return bytes;
}

} // namespace cellpaint
