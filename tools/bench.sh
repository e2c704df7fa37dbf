#!/bin/sh
# Builds the supervisor, the test worker and the benchmarks (Release), runs
# every benchmark against its floor, and prints one table of ratios.
#   tools/bench.sh [--runs N] [--window SECONDS] [--idle-seconds S] [--storm N]
# Environment: BUILD_DIR (default build/bench under the source tree).
set -eu

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build/bench}"

generator=""
command -v ninja >/dev/null 2>&1 && generator="-G Ninja"
# shellcheck disable=SC2086
cmake -S "$root" -B "$build" $generator -DCMAKE_BUILD_TYPE=Release -DVESSAMAR_BENCH=ON >/dev/null
cmake --build "$build" --target vessamar framewright protocol_bench text_form_memory \
  framewright_static bare_spawn_loop same_work_spawn_loop bare_accept_loop accept_client

# Every supervisor of a user shares one endpoint name. In a network namespace
# of its own the benchmark neither waits for nor disturbs another supervisor
# of this user; where none can be made, it waits for the endpoint to be free.
isolate=""
if unshare -rn true 2>/dev/null; then
  isolate="unshare -rn"
else
  echo "note: no private network namespace; sharing the endpoint with this user's supervisors" >&2
fi
exec $isolate python3 "$root/bench/run_bench.py" --build "$build" "$@"
