// Saving and opening the largest picture: the format alone, and the whole commands with their
// questions and the disk (the save flushes its file to the disk before it replaces the old one).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "files/opening.h"
#include "files/picture_file.h"
#include "files/saving.h"
#include "files/unsaved_changes.h"
#include "host/scripted/scripted_host.h"
#include "picture/program_state.h"
#include "picture/redraws.h"

namespace cellpaint {
namespace {

Picture large_picture() {
    Picture picture;
    if (!picture.set_grid_size(100)) std::abort();
    for (int x = 0; x < 100; ++x)
        for (int y = 0; y < 100; ++y)
            picture.set_cell(x, y, static_cast<std::int16_t>((x + y) % 16));
    return picture;
}

// A picture session whose files live in a directory of their own.
struct Files {
    std::string directory;
    ScriptedHost host;
    std::unique_ptr<Platform> platform;
    std::unique_ptr<ProgramState> state;

    Files() {
        directory = (std::filesystem::temp_directory_path() / "cellpaint-bench-XXXXXX").string();
        if (::mkdtemp(directory.data()) == nullptr) std::abort();
        platform = std::make_unique<Platform>(host, "", "", FileRoot::confined_to(directory));
        state = std::make_unique<ProgramState>(*platform);
        const Picture picture = large_picture();
        if (!state->edits.set_grid_size(100)) std::abort();
        for (int x = 0; x < 100; ++x)
            for (int y = 0; y < 100; ++y)
                state->edits.set_cell(x, y, picture.cell(x, y));
        state->document.file_name = "big";
    }
    ~Files() {
        state.reset();
        platform.reset();
        std::filesystem::remove_all(directory);
    }
};

void BM_encode_picture_100(benchmark::State& bench) {
    const Picture picture = large_picture();
    for (auto _ : bench)
        benchmark::DoNotOptimize(encode_picture(picture));
}
BENCHMARK(BM_encode_picture_100);

void BM_decode_picture_100(benchmark::State& bench) {
    const std::vector<std::uint8_t> bytes = encode_picture(large_picture());
    for (auto _ : bench)
        benchmark::DoNotOptimize(decode_picture(bytes));
}
BENCHMARK(BM_decode_picture_100);

// The check behind the window title, made after every pass with a button held.
void BM_has_unsaved_changes_100(benchmark::State& bench) {
    Files files;
    note_picture_saved(*files.state);
    files.state->edits.set_cell(99, 99, 3);
    for (auto _ : bench)
        benchmark::DoNotOptimize(has_unsaved_changes(*files.state));
}
BENCHMARK(BM_has_unsaved_changes_100);

// Save File on a picture with a name: the question, then the file replaced on the disk.
void BM_save_file_100(benchmark::State& bench) {
    Files files;
    for (auto _ : bench) {
        files.host.type("y\r");
        save_file(*files.state);
    }
}
BENCHMARK(BM_save_file_100)->Unit(benchmark::kMicrosecond);

// Open of that file: both questions, the whole file read and checked, every cell drawn.
void BM_open_file_100(benchmark::State& bench) {
    Files files;
    files.host.type("y\r");
    save_file(*files.state);
    for (auto _ : bench) {
        files.host.type("qpx\rbig\r");
        open_picture(*files.state);
    }
}
BENCHMARK(BM_open_file_100)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace cellpaint
