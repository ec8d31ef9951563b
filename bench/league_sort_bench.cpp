// The host's ranking of a full working list (500 places, 490 players of 49
// nodes and 10 empty places): the 500 x 500 exchange sort beside a library
// sort of the same list as the reference.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>

#include "voibbs/league_compile.h"

namespace {

vek::WorkingList FullList() {
  std::mt19937 rng(1995);
  vek::WorkingList list{};
  for (int i = 0; i < 490; ++i) {
    const int16_t bbs = static_cast<int16_t>(i / 10 + 2);
    list[i] = {bbs, "PLAYER " + std::to_string(i), "07/12/26", 3, 9,
               static_cast<int32_t>(rng() % 2'000'000) - 5000};
  }
  return list;
}

void BM_ExchangeSort(benchmark::State& state) {
  const vek::WorkingList list = FullList();
  for (auto _ : state) {
    vek::WorkingList work = list;
    vek::ExchangeSortByScore(work);
    benchmark::DoNotOptimize(work);
  }
}
BENCHMARK(BM_ExchangeSort);

void BM_LibrarySortReference(benchmark::State& state) {
  const vek::WorkingList list = FullList();
  for (auto _ : state) {
    vek::WorkingList work = list;
    std::stable_sort(work.begin(), work.end(), [](const vek::LeagueEntry& a, const vek::LeagueEntry& b) {
      return vek::RankingScore(a) > vek::RankingScore(b);
    });
    benchmark::DoNotOptimize(work);
  }
}
BENCHMARK(BM_LibrarySortReference);

}  // namespace

BENCHMARK_MAIN();
