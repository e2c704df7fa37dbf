#!/bin/sh
# Builds and runs every test: Linux, Linux under AddressSanitizer and UBSan,
# Windows under Wine, then a bounded fuzzing run of the reply decoder.
#   tools/test-all.sh            (installs what it needs with apt-get first)
#   SKIP_SETUP=1 tools/test-all.sh
set -eu
cd "$(dirname "$0")/.."

[ "${SKIP_SETUP:-0}" = 1 ] || sh tools/setup-debian.sh

for preset in linux linux-asan; do
  cmake --preset "$preset"
  cmake --build --preset "$preset"
  ctest --preset "$preset" -j "$(nproc)"
done

sh tools/test-windows.sh
sh tools/fuzz.sh --seconds "${FUZZ_SECONDS:-60}"
