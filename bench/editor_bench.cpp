// The editor's hot paths at the largest picture: a redraw of the grid area and the preview,
// one editing-loop pass with a held button, a fill of the whole picture and an undo.

#include <benchmark/benchmark.h>

#include <cstdlib>

#include "editor/editing_loop.h"
#include "editor/flood_fill.h"
#include "host/scripted/scripted_host.h"
#include "picture/program_state.h"
#include "picture/redraws.h"
#include "platform/errors.h"

namespace cellpaint {
namespace {

struct Editor {
    ScriptedHost host;
    Platform platform{host, ""};
    ProgramState state{platform};
    Editor() {
        if (!state.edits.set_grid_size(100)) std::abort();
        for (int i = 0; i < 100; ++i)
            for (int j = 0; j < 100; ++j)
                state.edits.set_cell(i, j, static_cast<std::int16_t>((i + j) % 16));
    }
};

void BM_draw_picture(benchmark::State& bench) {
    Editor editor;
    for (auto _ : bench)
        draw_picture(editor.state.screen, editor.state.picture());
}
BENCHMARK(BM_draw_picture);

void BM_draw_preview(benchmark::State& bench) {
    Editor editor;
    for (auto _ : bench)
        draw_preview(editor.state.screen, editor.state.picture());
}
BENCHMARK(BM_draw_preview);

// Passes of the real loop, fed from a script in batches; each item is one pass.
void run_passes(benchmark::State& bench, int buttons, int x, int y) {
    Editor editor;
    constexpr int batch = 1000;
    for (auto _ : bench) {
        editor.host.reading(buttons, x, y, batch);
        try {
            editing_loop(editor.state);
        } catch (const ProgramEnd&) {
        }
    }
    bench.SetItemsProcessed(bench.iterations() * batch);
}

void BM_pass_with_held_left_button(benchmark::State& bench) {
    run_passes(bench, 1, 201, 201);
}
BENCHMARK(BM_pass_with_held_left_button);

void BM_undo_pass(benchmark::State& bench) {
    run_passes(bench, 1, 10, 450);
}
BENCHMARK(BM_undo_pass);

void BM_flood_fill_whole_picture(benchmark::State& bench) {
    Editor editor;
    for (int i = 0; i < max_grid_size; ++i)
        for (int j = 0; j < max_grid_size; ++j)
            editor.state.edits.set_cell(i, j, 0);
    std::int16_t colour = 1;
    for (auto _ : bench) {
        // A new colour each time, so every fill covers all 10,000 cells.
        editor.state.current_colour = colour;
        colour = static_cast<std::int16_t>(colour % 15 + 1);
        flood_fill(editor.state, 0, 0);
    }
}
BENCHMARK(BM_flood_fill_whole_picture);

} // namespace
} // namespace cellpaint

namespace cellpaint {
namespace {

// Every cell of a 100 x 100 picture in one colour: what a fill of the whole picture changes.
void change_every_cell(PictureEdits& edits, std::int16_t colour) {
    for (int i = 0; i < max_grid_size; ++i)
        for (int j = 0; j < max_grid_size; ++j)
            edits.set_cell(i, j, colour);
}

// A fill of the whole picture recorded as a step of the history, then that step undone: the
// history's own work, without the redraws around it.
void BM_history_record_whole_fill(benchmark::State& bench) {
    Editor editor;
    std::int16_t colour = 1;
    for (auto _ : bench) {
        editor.state.history.begin_step("fill");
        change_every_cell(editor.state.edits, colour);
        editor.state.history.end_step();
        colour = static_cast<std::int16_t>(colour % 15 + 1);
    }
}
BENCHMARK(BM_history_record_whole_fill)->Unit(benchmark::kMicrosecond);

void BM_history_undo_whole_fill(benchmark::State& bench) {
    Editor editor;
    editor.state.history.begin_step("fill");
    change_every_cell(editor.state.edits, 3);
    editor.state.history.end_step();
    bool back = true;
    for (auto _ : bench) {
        // Undone and done again in turn, so each round has the whole step to apply.
        benchmark::DoNotOptimize(back ? editor.state.history.undo() : editor.state.history.redo());
        back = !back;
    }
}
BENCHMARK(BM_history_undo_whole_fill)->Unit(benchmark::kMicrosecond);

// What the history holds after 1,000 strokes of 10 cells each.
void BM_history_memory_1000_strokes(benchmark::State& bench) {
    for (auto _ : bench) {
        PictureEdits edits;
        History history(edits);
        for (int s = 0; s < 1000; ++s) {
            history.begin_step("stroke");
            for (int k = 0; k < 10; ++k)
                edits.set_cell((s * 10 + k) % 100, (s / 10) % 100,
                               static_cast<std::int16_t>(s % 15 + 1));
            history.end_step();
        }
        bench.counters["bytes"] = static_cast<double>(history.bytes());
        bench.counters["steps"] = static_cast<double>(history.steps());
    }
}
BENCHMARK(BM_history_memory_1000_strokes)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace cellpaint
