#include "files/png_pictures.h"

#include <algorithm>
#include <array>
#include <memory>
#include <numeric>
#include <vector>

#include "picture/picture.h"
#include "platform/colour_depth.h"
#include "platform/raster_screen.h"

namespace cellpaint {

namespace {

// Nor may an image's rows inflate to more: that picture at 8 bits a pixel takes 41 MB, and at
// 32 bits one of up to 4095 a side fits.
constexpr std::uint64_t largest_png_data = 64u << 20;

float packed(Rgb6 c) {
    return static_cast<float>(65536 * c.blue + 256 * c.green + c.red);
}

Rgb6 reduced(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return {reduce_8_to_6(red), reduce_8_to_6(green), reduce_8_to_6(blue)};
}

// ---- Import ----

constexpr std::size_t longest_refusal = 50;

// Cut to fit the row it is shown on; the reasons made here fit already.
std::string one_short_line(std::string text) {
    if (text.size() > longest_refusal) text = text.substr(0, longest_refusal - 4) + "...)";
    return text;
}

std::uint64_t n64(int n) {
    return static_cast<std::uint64_t>(n);
}

std::string a_side(int side) {
    return std::to_string(side) + " pixels a side";
}

// A colour of a gathered picture.
struct Colour {
    bool clear = false; // fully transparent: colour 0, whatever its components
    Rgb6 rgb{};
    friend bool operator==(const Colour&, const Colour&) = default;
};

// Tells whether a square image's pixels come in uniform K x K blocks for one of the scales
// allowed, as its rows come in from the top as small colour numbers. A scale works when every
// place where the colour changes, along a row or from one row to the next, is a multiple of it,
// so the greatest common divisor of those places and the side sorts the scales out as they
// come. Only the rows that differ from the one above are kept: at most 100 while a scale is
// left.
class Blocks {
  public:
    Blocks(int side, std::vector<int> scales)
        : side_(side), common_(side), scales_(std::move(scales)) {}

    // false once no scale is left.
    bool add(int y, std::span<const std::uint8_t> row) {
        const auto n = static_cast<std::size_t>(side_);
        if (y > 0 && std::equal(row.begin(), row.end(), rows_.end() - side_)) return true;
        if (y > 0 && !change_at(y)) return false;
        for (std::size_t x = 1; x < n; ++x)
            if (row[x] != row[x - 1] && !change_at(static_cast<int>(x))) return false;
        starts_.push_back(y);
        rows_.insert(rows_.end(), row.begin(), row.end());
        return true;
    }
    // The largest scale left.
    int scale() const { return scales_.back(); }
    std::uint8_t at(int x, int y) const {
        const auto kept = std::upper_bound(starts_.begin(), starts_.end(), y) - starts_.begin() - 1;
        return rows_[static_cast<std::size_t>(kept) * static_cast<std::size_t>(side_) +
                     static_cast<std::size_t>(x)];
    }

  private:
    bool change_at(int place) {
        if (place % common_ == 0) return true;
        common_ = std::gcd(common_, place);
        std::erase_if(scales_, [this](int k) { return common_ % k != 0; });
        return !scales_.empty();
    }

    int side_;
    int common_;              // of the side and every place of a change so far
    std::vector<int> scales_; // ascending
    std::vector<int> starts_; // the row where each kept row starts
    std::vector<std::uint8_t> rows_;
};

// Makes the picture of an image as the decoder hands it over, refusing it as soon as it can.
// Each pixel becomes a colour number below 16: a palette index where the indices are kept,
// else the place of its colour among those met so far.
class PictureSink final : public png::ImageSink {
  public:
    explicit PictureSink(int scale) : asked_(scale) { index_numbers_.fill(-1); }

    bool header(const png::Header& header) override {
        const int side = header.width;
        if (header.width != header.height)
            return refuse("not square (" + std::to_string(header.width) + " x " +
                          std::to_string(header.height) + " pixels)");
        if (side < min_grid_size) return refuse("too small (1 x 1 pixels; 2 to 100 a side)");
        std::vector<int> scales;
        if (asked_ != automatic_scale) {
            const std::string at_scale = " for scale " + std::to_string(asked_) + " (";
            if (side / asked_ > max_grid_size)
                return refuse("too large" + at_scale + a_side(side) + ")");
            if (side / asked_ < min_grid_size)
                return refuse("too small" + at_scale + a_side(side) + ")");
            if (side % asked_ != 0)
                return refuse(a_side(side) + " are not whole " + std::to_string(asked_) + " x " +
                              std::to_string(asked_) + " blocks");
            scales.push_back(asked_);
        } else if (side <= max_grid_size) {
            scales.push_back(1);
        } else {
            if (side > largest_png_side)
                return refuse("too large (" + a_side(side) + "; " +
                              std::to_string(largest_png_side) + " at most)");
            for (int k = 2; k <= max_export_scale; ++k)
                if (side % k == 0 && side / k <= max_grid_size) scales.push_back(k);
            if (scales.empty()) return refuse(not_in_blocks(side));
        }
        const std::uint64_t data =
            n64(side) * (1 + (n64(side) * n64(header.bits_per_pixel) + 7) / 8);
        if (data > largest_png_data)
            return refuse("too large (" + a_side(side) + " at " +
                          std::to_string(header.bits_per_pixel) + " bits a pixel)");
        header_ = header;
        // Indices are kept where they fit and only colour 0 may be transparency.
        keep_indices_ = header.indexed && header.palette.size() <= 16 &&
                        std::all_of(header.palette.begin() + 1, header.palette.end(),
                                    [](const png::Rgba& c) { return c.alpha == 255; });
        blocks_.emplace(side, std::move(scales));
        const auto n = static_cast<std::size_t>(side);
        if (header.interlaced)
            // Left unset: the passes set every pixel once, and pages a short file never
            // reaches cost nothing.
            every_number_.reset(new std::uint8_t[n * n]);
        else
            row_numbers_.resize(n);
        return true;
    }

    bool pixels(const png::Pixels& pixels) override {
        const auto n = static_cast<std::size_t>(header_.width);
        if (header_.interlaced) {
            std::uint8_t* row = every_number_.get() + static_cast<std::size_t>(pixels.y) * n;
            return number_pixels(pixels, [&](std::size_t i) {
                return row + static_cast<std::size_t>(pixels.first) +
                       i * static_cast<std::size_t>(pixels.step);
            });
        }
        // Rows repeated in a block are only compared.
        if (pixels.y == 0 || !std::equal(pixels.samples.begin(), pixels.samples.end(),
                                         last_samples_.begin(), last_samples_.end())) {
            last_samples_.assign(pixels.samples.begin(), pixels.samples.end());
            if (!number_pixels(pixels, [this](std::size_t i) { return &row_numbers_[i]; }))
                return false;
        }
        if (!blocks_->add(pixels.y, row_numbers_)) return refuse(not_uniform());
        return true;
    }

    const std::string& refusal() const { return refusal_; }

    // Once every pixel is in.
    PngPicture picture() {
        PngPicture result;
        const int side = header_.width;
        const auto n = static_cast<std::size_t>(side);
        if (header_.interlaced)
            for (int y = 0; y < side; ++y)
                if (!blocks_->add(
                        y, std::span(every_number_.get() + static_cast<std::size_t>(y) * n, n))) {
                    result.refusal = not_uniform();
                    return result;
                }
        const int k = blocks_->scale();
        const int cells = side / k;
        Picture picture;
        (void)picture.set_grid_size(cells); // 2..100 by the scales allowed
        // Gathered colours are numbered in the order the columns meet them, colour 0 kept for
        // transparency.
        std::array<int, 16> colour_of{};
        colour_of.fill(-1);
        const bool clear =
            std::any_of(colours_.begin(), colours_.end(), [](const Colour& c) { return c.clear; });
        int next = clear ? 1 : 0;
        for (int column = 0; column < cells; ++column)
            for (int row = 0; row < cells; ++row) {
                const std::uint8_t number = blocks_->at(column * k, row * k);
                int colour = number;
                if (!keep_indices_) {
                    if (colour_of[number] < 0) {
                        const Colour& c = colours_[number];
                        colour_of[number] = c.clear ? 0 : next++;
                        if (!c.clear) picture.set_palette_entry(colour_of[number], packed(c.rgb));
                    }
                    colour = colour_of[number];
                }
                picture.set_cell(column, row, static_cast<std::int16_t>(colour));
            }
        if (keep_indices_)
            for (std::size_t i = 0; i < header_.palette.size(); ++i) {
                const png::Rgba& c = header_.palette[i];
                if (c.alpha == 255)
                    picture.set_palette_entry(static_cast<int>(i),
                                              packed(reduced(c.red, c.green, c.blue)));
            }
        result.picture = std::move(picture);
        result.scale = k;
        return result;
    }

  private:
    bool refuse(std::string reason) {
        refusal_ = std::move(reason);
        return false;
    }
    std::string not_in_blocks(int side) const {
        return "too large (" + std::to_string(side) + " x " + std::to_string(side) +
               ") and not in uniform blocks";
    }
    std::string not_uniform() const {
        if (asked_ != automatic_scale)
            return "not in uniform " + std::to_string(asked_) + " x " + std::to_string(asked_) +
                   " blocks";
        return not_in_blocks(header_.width);
    }

    // The number of a colour, a new one taking the next; -1 when that makes too many.
    int number_of(const Colour& colour) {
        const auto found = std::find(colours_.begin(), colours_.end(), colour);
        if (found != colours_.end()) return static_cast<int>(found - colours_.begin());
        if (colours_.size() == 16) {
            const bool clear = colour.clear || std::any_of(colours_.begin(), colours_.end(),
                                                           [](const Colour& c) { return c.clear; });
            refuse(clear ? "more than 15 colours besides transparency"
                         : "more than 16 colours (6 bits a component)");
            return -1;
        }
        colours_.push_back(colour);
        return static_cast<int>(colours_.size()) - 1;
    }

    // -1 when the pixel is refused.
    int number_of(std::uint8_t red, std::uint8_t green, std::uint8_t blue, std::uint8_t alpha) {
        if (alpha != 0 && alpha != 255) {
            refuse("partly transparent pixels");
            return -1;
        }
        return number_of(alpha == 0 ? Colour{true, {}} : Colour{false, reduced(red, green, blue)});
    }

    int number_of_index(std::uint8_t index) {
        int& number = index_numbers_[index];
        if (number < 0) {
            const png::Rgba& c = header_.palette[index];
            if (!keep_indices_)
                number = number_of(c.red, c.green, c.blue, c.alpha);
            else if (c.alpha != 0 && c.alpha != 255)
                refuse("partly transparent pixels");
            else
                number = index;
        }
        return number;
    }

    // Writes each pixel's number where `place(i)` says; false when a pixel is refused.
    template <typename Place> bool number_pixels(const png::Pixels& pixels, Place place) {
        return header_.indexed ? number_runs<1>(pixels, place) : number_runs<4>(pixels, place);
    }

    // Runs of one colour are looked up once.
    template <std::size_t size, typename Place>
    bool number_runs(const png::Pixels& pixels, Place place) {
        const std::uint8_t* s = pixels.samples.data();
        std::uint32_t last = 0;
        int number = -1;
        for (std::size_t i = 0; i < static_cast<std::size_t>(pixels.count); ++i, s += size) {
            std::uint32_t value = 0;
            std::memcpy(&value, s, size);
            if (number < 0 || value != last) {
                number = size == 1 ? number_of_index(s[0]) : number_of(s[0], s[1], s[2], s[3]);
                if (number < 0) return false;
                last = value;
            }
            *place(i) = static_cast<std::uint8_t>(number);
        }
        return true;
    }

    int asked_;
    png::Header header_;
    bool keep_indices_ = false;
    std::optional<Blocks> blocks_;
    std::vector<Colour> colours_; // gathered, by number
    std::array<int, 256> index_numbers_{};
    std::vector<std::uint8_t> row_numbers_;        // a plain image's row
    std::vector<std::uint8_t> last_samples_;       // and its samples
    std::unique_ptr<std::uint8_t[]> every_number_; // an interlaced image, whole
    std::string refusal_;
};

} // namespace

std::string printable(std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string shown;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\n') {
            shown += "\\n";
        } else if (c == '\t') {
            shown += "\\t";
        } else if (byte < 0x20 || byte == 0x7f) {
            shown += "\\x";
            shown += hex[byte >> 4];
            shown += hex[byte & 15];
        } else {
            shown += c; // bytes of longer characters stay
        }
    }
    return shown;
}

png::Encoding picture_to_png(const Picture& picture, int scale) {
    png::Encoding result;
    const int n = picture.grid_size();
    if (scale < min_export_scale || scale > max_export_scale) {
        result.error = "the scale must be 1 to 64";
        return result;
    }
    std::vector<png::Rgb> palette(16);
    for (std::size_t k = 0; k < palette.size(); ++k) {
        const float value = picture.palette()[k];
        if (!valid_palette_value(value)) {
            result.error = "palette entry " + std::to_string(k) + " is not a colour";
            return result;
        }
        // -1 leaves the colour the screen has, which before any picture is the default one.
        const Rgb6 c = unpacked_colour(value == -1.0f ? default_palette[k] : value);
        palette[k] = {expand_6_to_8(c.red), expand_6_to_8(c.green), expand_6_to_8(c.blue)};
    }
    const int side = n * scale;
    std::vector<std::uint8_t> indices(static_cast<std::size_t>(side) *
                                      static_cast<std::size_t>(side));
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int cell = picture.cell(x / scale, y / scale);
            // Shown as the screen shows a value no colour has.
            indices[static_cast<std::size_t>(y) * static_cast<std::size_t>(side) +
                    static_cast<std::size_t>(x)] =
                static_cast<std::uint8_t>(cell < 0 || cell > 15 ? RasterScreen::default_colour
                                                                : cell);
        }
    return png::encode_indexed(side, side, indices, palette);
}

PngPicture png_to_picture(std::span<const std::uint8_t> png_bytes, int scale) {
    PngPicture result;
    PictureSink sink(scale);
    const png::Decoding decoded = png::decode(png_bytes, sink);
    switch (decoded.failure) {
    case png::Failure::not_png:
        result.refusal = "not a PNG image";
        break;
    case png::Failure::damaged:
        result.refusal = one_short_line("damaged PNG image (" + printable(decoded.error) + ")");
        break;
    case png::Failure::stopped:
        result.refusal = sink.refusal();
        break;
    case png::Failure::none:
        result = sink.picture();
        break;
    }
    return result;
}

} // namespace cellpaint
