#!/bin/sh
# Configures and builds the Windows cross build (preset `windows`) and runs
# its tests under Wine, one per CPU at a time. Extra arguments go to ctest,
# e.g. -R Listener.
set -eu
cd "$(dirname "$0")/.."

cmake --preset windows
cmake --build --preset windows
tools/wine-env.sh ctest --preset windows -j "$(nproc)" "$@"
