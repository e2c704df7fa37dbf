#!/bin/sh
# Runs a command (usually ctest) with a private, ready Wine prefix:
#   tools/wine-env.sh ctest --preset windows
# The prefix lives in a temporary folder and is removed afterwards. A
# persistent wineserver stays up while the command runs; without it every
# test program would pay Wine's start-up of about 2.5 s.
set -eu

WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver

WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/vessamar-wine.XXXXXX")
WINEDEBUG=-all
export WINEPREFIX WINEDEBUG

cleanup() {
  "$WINESERVER" -k 2>/dev/null || true
  "$WINESERVER" -w 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

"$WINE" wineboot -i >/dev/null 2>&1
"$WINESERVER" -w
"$WINESERVER" -p

status=0
"$@" || status=$?
exit "$status"
