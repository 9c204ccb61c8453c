// Turning a whole frame of colour indices into window pixels, as every present does.
#include <benchmark/benchmark.h>

#include <vector>

#include "host/sdl/frame_conversion.h"

namespace cellpaint {
namespace {

void convert_whole_frame(benchmark::State& state) {
    const int scale = static_cast<int>(state.range(0));
    std::vector<std::uint8_t> frame(RasterScreen::width * RasterScreen::height);
    for (std::size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<std::uint8_t>(i * 7 % 16);
    std::array<std::uint32_t, 16> colours{};
    for (int k = 0; k < 16; ++k)
        colours[k] = 0xFF000000u | static_cast<std::uint32_t>(k * 0x111111);
    const int pitch = RasterScreen::width * scale;
    std::vector<std::uint32_t> window(static_cast<std::size_t>(pitch) * RasterScreen::height *
                                      scale);
    for (auto _ : state) {
        convert_frame(frame.data(), colours, scale, window.data(), pitch);
        benchmark::DoNotOptimize(window.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(window.size()));
}
BENCHMARK(convert_whole_frame)->Arg(1)->Arg(2)->ArgName("scale");

} // namespace
} // namespace cellpaint
