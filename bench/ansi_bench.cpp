// Throughput of the local ANSI interpreter on door-like screen text: colour
// changes, cursor placement, relative moves, line clears and plain text.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "door/ansi_interpreter.h"
#include "door/terminal.h"

namespace {

std::string GeneratedScreens(size_t bytes) {
  std::mt19937 rng(1234);
  std::string out;
  const std::string words[] = {"Vek ", "Oil ", "drill ", "well ", "$25,000 ", "lot ", "dry "};
  while (out.size() < bytes) {
    switch (rng() % 8) {
      case 0:
        out += vek::Door::ColorSequence(static_cast<uint8_t>(rng() % 128));
        break;
      case 1:
        out += "\x1b[" + std::to_string(rng() % 23 + 1) + ";" + std::to_string(rng() % 80 + 1) + "H";
        break;
      case 2:
        out += "\x1b[" + std::to_string(rng() % 10 + 1) + "C";
        break;
      case 3:
        out += "\x1b[K\r\n";
        break;
      default:
        for (int i = 0; i < 6; ++i) out += words[rng() % 7];
    }
  }
  return out;
}

void BM_LocalAnsiPut(benchmark::State& state) {
  const std::string text = GeneratedScreens(4 << 20);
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
