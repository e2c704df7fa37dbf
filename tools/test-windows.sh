#!/bin/sh
# Configures and builds the Windows cross build (preset `windows`) and runs
# its tests under Wine, one per CPU at a time. Extra arguments go to ctest,
# e.g. -R Listener.
#
# Very rarely a test program under Wine ends at once without running (no
# output at all, about 0.01 s; seen once in some ten full runs, never in a
# few thousand starts that tried to provoke it). Failed tests are therefore
# run once more, in the same Wine prefix; a test that fails again fails the
# run, and the first failure stays in the log.
set -eu
cd "$(dirname "$0")/.."

cmake --preset windows
cmake --build --preset windows
tools/wine-env.sh sh -c '
  ctest --preset windows -j "$(nproc)" "$@" && exit 0
  echo "Running the failed tests once more under Wine:"
  ctest --preset windows --rerun-failed' sh "$@"
