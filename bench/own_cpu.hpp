#pragma once
// The CPU time this process's thread has run, in nanoseconds, from the
// scheduler's own account (/proc/self/schedstat): exact, where the tick-based
// utime and stime would round a two-second window to tens of milliseconds.
// The runner reads the supervisor's from the same file, so both sides of a
// comparison are measured alike.

#include <cstdio>

inline long long own_cpu_ns() {
  long long ns = -1;
  if (std::FILE* f = std::fopen("/proc/thread-self/schedstat", "r")) {
    if (std::fscanf(f, "%lld", &ns) != 1) ns = -1;
    std::fclose(f);
  }
  return ns;
}
