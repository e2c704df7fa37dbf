#pragma once
// The timing loop of every floor and client in this folder: one step after
// another for a fixed time, counted.

#include <chrono>

struct Counted {
  long count = 0;
  double seconds = 0;
  bool failed = false;  // a step failed and ended the loop
};

// Runs `step` (true: done, false: failed) until `window_seconds` have passed.
template <class Step>
Counted count_for(double window_seconds, Step step) {
  using clock = std::chrono::steady_clock;
  const std::chrono::duration<double> window(window_seconds);
  Counted counted;
  const auto start = clock::now();
  auto now = start;
  while (now - start < window) {
    if (!step()) {
      counted.failed = true;
      break;
    }
    ++counted.count;
    now = clock::now();
  }
  counted.seconds = std::chrono::duration<double>(now - start).count();
  return counted;
}
