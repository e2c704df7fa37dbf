#!/bin/sh
# Builds the supervisor and the example worker, then runs the supervisor in
# build/example, where the worker sits at target/debug/framewright. Ctrl-C
# ends it. The worker is steered by FW_* variables (tests/worker/framewright.cpp),
# for example: FW_FAIL_TIMES=3 FW_COUNT_FILE=starts tools/run-example.sh
#   SKIP_SETUP=1 tools/run-example.sh   (skips the apt-get step)
set -eu
cd "$(dirname "$0")/.."

[ "${SKIP_SETUP:-0}" = 1 ] || sh tools/setup-debian.sh run

cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=Release -DVESSAMAR_TESTS=OFF >/dev/null
cmake --build build/run --target vessamar framewright

mkdir -p build/example/target/debug
cp build/run/tests/worker/framewright build/example/target/debug/framewright
cd build/example
exec ../run/supervisor/vessamar
