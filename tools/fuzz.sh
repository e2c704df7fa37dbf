#!/bin/sh
# Builds the reply-decoder fuzz target (tests/fuzz/decode_fuzz.cpp) with clang,
# AddressSanitizer and UBSan, and runs it for a time or a number of runs.
#   tools/fuzz.sh [--seconds N | --runs N]   (default: --seconds 60, as in CI)
#   tools/fuzz.sh --runs 10000000            the long run
# Environment: BUILD_DIR (default build/fuzz under the source tree).
# Exit status 0 when every execution passed; a crashing input is saved under
# $BUILD_DIR/artifacts/ and the status is libFuzzer's.
set -eu

limit="-max_total_time=60"
case "${1:-}" in
  --seconds) limit="-max_total_time=$2" ;;
  --runs) limit="-runs=$2" ;;
  "") ;;
  *) echo "usage: $0 [--seconds N | --runs N]" >&2; exit 2 ;;
esac
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build/fuzz}"

cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ \
  -DVESSAMAR_FUZZ=ON >/dev/null
cmake --build "$build" --target decode_fuzz

# New inputs go to a scratch corpus; the checked-in seeds stay as they are.
work="$build/fuzz-corpus"
mkdir -p "$work" "$build/artifacts"
cd "$build"
exec ./tests/fuzz/decode_fuzz "$work" "$root/tests/fuzz/corpus" \
  "$limit" -print_final_stats=1 -artifact_prefix="$build/artifacts/"
