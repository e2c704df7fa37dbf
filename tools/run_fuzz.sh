#!/bin/sh
# Builds the reply-decoder fuzz target with clang and runs it.
# Usage: tools/run_fuzz.sh [seconds]   (default 60)
# Environment: BUILD_DIR (default build/fuzz under the source tree).
set -eu

seconds="${1:-60}"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build/fuzz}"

cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ \
  -DVESSAMAR_FUZZ=ON
cmake --build "$build" --target decode_fuzz

# New inputs go to a scratch corpus; the checked-in seeds stay as they are.
work="$build/fuzz-corpus"
mkdir -p "$work"
cd "$build"
exec ./tests/fuzz/decode_fuzz "$work" "$root/tests/fuzz/corpus" \
  -max_total_time="$seconds" -print_final_stats=1
