// The game's one source of chance: a uniform whole number 0..n-1.
#pragma once

#include <cstdint>
#include <random>

namespace vek {

class Random {
 public:
  virtual ~Random() = default;
  virtual int Uniform(int n) = 0;
};

// A Mersenne Twister seeded once per run.
class SeededRandom final : public Random {
 public:
  explicit SeededRandom(uint32_t seed) : engine_(seed) {}
  int Uniform(int n) override {
    if (n <= 1) return 0;
    return std::uniform_int_distribution<int>(0, n - 1)(engine_);
  }

 private:
  std::mt19937 engine_;
};

// The seed of a session's games: the time of day in hundredths of a second,
// moved by a whole day's hundredths for every node number above 1, so
// sessions that start in the same hundredth on different nodes get
// different games. Node 1 (and 0, a local logon or a drop file without a
// node number) is seeded by the time alone, as a door on its own always was.
inline uint32_t GameSeed(int32_t hundredths_of_day, int node) {
  constexpr uint32_t kHundredthsPerDay = 24u * 60 * 60 * 100;
  return static_cast<uint32_t>(hundredths_of_day) +
         kHundredthsPerDay * static_cast<uint32_t>(node > 1 ? node - 1 : 0);
}

}  // namespace vek
