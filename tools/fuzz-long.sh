#!/bin/sh
# The long fuzzing run of the reply decoder: at least 10 million executions
# of the libFuzzer target (tests/fuzz/decode_fuzz.cpp) under AddressSanitizer
# and UBSan. Not part of CI, which runs the short tools/run_fuzz.sh.
#   tools/fuzz-long.sh [executions]   (default 10000000)
# Environment: BUILD_DIR (default build/fuzz-long under the source tree).
# Exit status 0 when every execution passed; a crashing input is saved under
# $BUILD_DIR/artifacts/ and the status is libFuzzer's.
set -eu

runs="${1:-10000000}"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build/fuzz-long}"

# The same build as tools/run_fuzz.sh, in a folder of its own so that a short
# run elsewhere does not rebuild under this one.
generator=""
command -v ninja >/dev/null 2>&1 && generator="-G Ninja"
# shellcheck disable=SC2086
cmake -S "$root" -B "$build" $generator \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ \
  -DVESSAMAR_FUZZ=ON >/dev/null
cmake --build "$build" --target decode_fuzz

# New inputs go to a scratch corpus; the checked-in seeds stay as they are.
work="$build/fuzz-corpus"
mkdir -p "$work" "$build/artifacts"
cd "$build"
exec ./tests/fuzz/decode_fuzz "$work" "$root/tests/fuzz/corpus" \
  -runs="$runs" -print_final_stats=1 -artifact_prefix="$build/artifacts/"
