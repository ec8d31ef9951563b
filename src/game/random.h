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

}  // namespace vek
