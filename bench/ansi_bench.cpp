// Throughput of the local ANSI interpreter on door-like screen text: colour
// changes, cursor placement, relative moves, line clears and plain text.
#include <benchmark/benchmark.h>

#include <string>

#include "door/ansi_interpreter.h"
#include "door_stream.h"

namespace {

void BM_LocalAnsiPut(benchmark::State& state) {
  const std::string text = vek::bench::DoorStream(4 << 20);
  vek::ScreenBuffer screen;
  screen.SetWindow(1, 23);
  vek::AnsiInterpreter ansi(screen);
  for (auto _ : state) {
    ansi.Write(text);
    benchmark::DoNotOptimize(screen.At(1, 1));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_LocalAnsiPut)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
