// Turning colour indices into window pixels, as every present does: the whole frame, and the
// one tile that a painted cell of a large picture changes.
#include <benchmark/benchmark.h>

#include <vector>

#include "host/common/frame_conversion.h"

namespace cellpaint {
namespace {

void convert(benchmark::State& state, ScreenRect rect) {
    const int scale = static_cast<int>(state.range(0));
    std::vector<std::uint8_t> frame(RasterScreen::width * RasterScreen::height);
    for (std::size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<std::uint8_t>(i * 7 % 16);
    std::array<std::uint32_t, 16> packed{};
    for (int k = 0; k < 16; ++k)
        packed[k] = 0xFF000000u | static_cast<std::uint32_t>(k * 0x111111);
    // Built once per palette, as the presenter does.
    const PixelColours colours(packed);
    const int pitch = RasterScreen::width * scale;
    std::vector<std::uint32_t> window(static_cast<std::size_t>(pitch) * RasterScreen::height *
                                      scale);
    for (auto _ : state) {
        convert_rect(frame.data(), colours, scale, window.data(), pitch, rect);
        benchmark::DoNotOptimize(window.data());
        benchmark::ClobberMemory();
    }
}

void convert_whole_frame(benchmark::State& state) {
    convert(state, {0, 0, RasterScreen::width, RasterScreen::height});
}
BENCHMARK(convert_whole_frame)->Arg(1)->Arg(2)->ArgName("scale");

void convert_one_cell(benchmark::State& state) {
    convert(state, {RasterScreen::tile_size * 12, RasterScreen::tile_size * 12,
                    RasterScreen::tile_size, RasterScreen::tile_size});
}
BENCHMARK(convert_one_cell)->Arg(2)->ArgName("scale");

} // namespace
} // namespace cellpaint
