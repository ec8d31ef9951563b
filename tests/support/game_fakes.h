// A generator for game tests: hands out scripted numbers first, then a
// fixed fallback (99 means "no oil" for the oil draws).
#pragma once

#include <deque>
#include <initializer_list>

#include "game/random.h"

namespace vek::test {

class ScriptedRandom : public Random {
 public:
  explicit ScriptedRandom(int fallback = 99) : fallback_(fallback) {}
  void Push(std::initializer_list<int> values) { queue_.insert(queue_.end(), values); }
  void SetFallback(int fallback) { fallback_ = fallback; }
  void Clear() { queue_.clear(); }
  int Uniform(int n) override {
    int v = fallback_;
    if (!queue_.empty()) {
      v = queue_.front();
      queue_.pop_front();
    }
    ++draws_;
    return n <= 0 ? 0 : (v < n ? v : n - 1);
  }
  int Draws() const { return draws_; }

 private:
  std::deque<int> queue_;
  int fallback_;
  int draws_ = 0;
};

}  // namespace vek::test
