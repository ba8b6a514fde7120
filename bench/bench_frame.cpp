// The cost of the platform's share of a frame: the pump, the clear, the
// crosshair, the overlay of texts and traces and the buffer swap, in a real
// window on $DISPLAY (run under Xvfb or a desktop); and the same frame
// headless, where only the pump, the clock and the overlay's bookkeeping run.
#include "console/font.h"
#include "console/zrconsole.h"
#include "platform/platform.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace {

// A busy screen: the FPS trace plus two more, and a dozen texts; or nothing.
void FillOverlay(bool busy) {
    ClearOverlay();
    if (!busy) return;
    EvaluateCommand("trace FPS");
    EvaluateCommand("trace DeltaT");
    EvaluateCommand("trace MouseVector");
    for (int i = 0; i < 12; i++) {
        char text[64];
        std::snprintf(text, sizeof text, "overlay line %d with some words on it", i);
        PrintText(text, 4, 6 + i, 1e9f);
    }
}

void Frame() {
    PumpMessages();
    BeginFrameGL(0, 0, 0.3f);
    DrawCrosshair();
    EndFrameGL();
    SwapMainBuffers();
}

void BM_WindowedFrame(benchmark::State& state) {
    static bool opened = false;
    if (!opened) {
        if (!std::getenv("DISPLAY")) {
            state.SkipWithError("no DISPLAY");
            return;
        }
        Headless = 0;
        opened = OpenWindow("frame benchmark");
        if (!opened) {
            state.SkipWithError("no window");
            return;
        }
    }
    FillOverlay(state.range(0) != 0);
    for (auto _ : state)
        Frame();
    state.counters["fps"] =
        benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_WindowedFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_HeadlessFrame(benchmark::State& state) {
    int saved = Headless;
    Headless = 1;
    FillOverlay(true);
    for (auto _ : state) {
        PumpMessages();
        EndFrameGL();
    }
    Headless = saved;
    state.counters["fps"] =
        benchmark::Counter((double)state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HeadlessFrame)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
