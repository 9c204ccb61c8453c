// A whole start of the program on the scripted host, up to its first mouse reading: the moment
// the window host presents the first frame.

#include <benchmark/benchmark.h>

#include "editor/startup.h"
#include "host/scripted/scripted_host.h"

namespace cellpaint {
namespace {

void BM_startup_to_first_frame(benchmark::State& bench) {
    for (auto _ : bench) {
        // With an empty script the first reading ends the program.
        ScriptedHost host;
        benchmark::DoNotOptimize(run_program(host, {}));
    }
}
BENCHMARK(BM_startup_to_first_frame);

} // namespace
} // namespace cellpaint
