#!/bin/sh
# Builds the supervisor, the test worker and the benchmarks (Release), runs
# every benchmark against its floor, and prints one table of ratios; memory
# at rest as VmRSS and Pss, beside runit's runsv where that is installed. A
# row that fails shows as failed, the others as measured, and the exit status
# is then 1. The Windows build of the supervisor is measured under Wine where
# Wine and the MinGW-w64 cross compiler are installed.
#   tools/bench.sh [--only GROUP,... | --wine-only] [--runs N] [--window SECONDS] [--idle-seconds S] [--storm N]
# Environment: BUILD_DIR (default build/bench under the source tree) and
# WINDOWS_BUILD_DIR (default build/bench-windows).
set -eu

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build/bench}"
windows_build="${WINDOWS_BUILD_DIR:-$root/build/bench-windows}"

wine_only=false
for arg in "$@"; do
  case "$arg" in --wine-only) wine_only=true ;; esac
done

generator=""
command -v ninja >/dev/null 2>&1 && generator="-G Ninja"

if ! $wine_only; then
  # shellcheck disable=SC2086
  cmake -S "$root" -B "$build" $generator -DCMAKE_BUILD_TYPE=Release -DVESSAMAR_BENCH=ON >/dev/null
  cmake --build "$build" --target vessamar framewright protocol_bench text_form_memory \
    framewright_static trivial_worker bare_spawn_loop same_work_spawn_loop bare_accept_loop accept_client
  set -- --build "$build" "$@"
fi

# The same path as tools/wine-env.sh takes Wine from.
if [ -x /usr/lib/wine/wine64 ] && command -v x86_64-w64-mingw32-g++-posix >/dev/null 2>&1; then
  # shellcheck disable=SC2086
  cmake -S "$root" -B "$windows_build" $generator -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-posix.cmake" \
    -DVESSAMAR_BENCH=ON -DVESSAMAR_TESTS=OFF >/dev/null
  cmake --build "$windows_build" --target vessamar framewright_static \
    bare_create_process_loop working_set
  set -- --build-windows "$windows_build" "$@"
fi

# Every supervisor of a user shares one endpoint name. In a network namespace
# of its own the benchmark neither waits for nor disturbs another supervisor
# of this user; where none can be made, it waits for the endpoint to be free.
# Under Wine the endpoint is a pipe of the benchmark's own Wine prefix.
isolate=""
if ! $wine_only; then
  if unshare -rn true 2>/dev/null; then
    isolate="unshare -rn"
  else
    echo "note: no private network namespace; sharing the endpoint with this user's supervisors" >&2
  fi
fi
# shellcheck disable=SC2086
exec $isolate python3 "$root/bench/run_bench.py" "$@"
