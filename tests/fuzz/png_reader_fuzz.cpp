// The page's own PNG reader on arbitrary bytes, every chunk's check value made right. Besides
// not failing: the sink hears of an image once, before any pixel; every pixel lies in the
// image and comes at most once, every one of them when the image is read whole; samples are
// indices inside the palette or whole RGBA pixels; a damaged image says why.

#include <optional>
#include <vector>

#include "fuzz_support.h"
#include "png/png_codec.h"

namespace {

using namespace cellpaint::png;
using cellpaint::fuzz::check;

class Checking final : public ImageSink {
  public:
    bool header(const Header& header) override {
        check(!header_, "one header");
        check(header.width > 0 && header.height > 0, "sides");
        // Larger images are what the picture import refuses here too.
        if (static_cast<long long>(header.width) * header.height > 4096 * 4096) return false;
        header_ = header;
        seen_.assign(static_cast<std::size_t>(header.width) * header.height, false);
        return true;
    }
    bool pixels(const Pixels& pixels) override {
        check(header_.has_value(), "a header before the pixels");
        const std::size_t channels = header_->indexed ? 1 : 4;
        check(pixels.count > 0 && pixels.step > 0 && pixels.y >= 0 && pixels.y < header_->height,
              "a row inside the image");
        check(pixels.samples.size() == channels * static_cast<std::size_t>(pixels.count),
              "whole samples");
        for (int i = 0; i < pixels.count; ++i) {
            const long long x = pixels.first + static_cast<long long>(i) * pixels.step;
            check(x >= 0 && x < header_->width, "a pixel inside the row");
            const std::size_t at =
                static_cast<std::size_t>(pixels.y) * header_->width + static_cast<std::size_t>(x);
            check(!seen_[at], "each pixel once");
            seen_[at] = true;
            if (header_->indexed)
                check(pixels.samples[static_cast<std::size_t>(i)] < header_->palette.size(),
                      "an index inside the palette");
        }
        return true;
    }
    bool all_seen() const {
        for (const bool seen : seen_)
            if (!seen) return false;
        return header_.has_value();
    }

  private:
    std::optional<Header> header_;
    std::vector<bool> seen_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes = cellpaint::fuzz::with_right_checks(data, size);
    Checking sink;
    const Decoding decoded = decode(bytes, sink);
    if (decoded.failure == Failure::none) check(sink.all_seen(), "every pixel of a whole image");
    if (decoded.failure == Failure::damaged) check(!decoded.error.empty(), "a reason");
    return 0;
}
