// The CPU time that one second of idling costs under the real clock: the idle wait must
// sleep in the kernel, not spin. Each iteration calls SystemIdle until a second of
// GetTickCount has passed; the CPU column is the cost, "idle_calls" how many waits it took.
#include <benchmark/benchmark.h>
#include <brisklane/platform.h>
#include <brisklane/platform_control.hpp>

namespace {

void BM_IdleSecond(benchmark::State& state) {
    brisk::platformStart(brisk::PlatformConfig{});
    int64_t idleCalls = 0;
    for (auto _ : state) {
        const DWORD start = GetTickCount();
        while (GetTickCount() - start < 1000) {
            SystemIdle();
            ++idleCalls;
        }
    }
    state.counters["idle_calls"] =
        benchmark::Counter(static_cast<double>(idleCalls), benchmark::Counter::kAvgIterations);
    brisk::platformStop();
}

BENCHMARK(BM_IdleSecond)->Unit(benchmark::kMillisecond)->Iterations(3)->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();
