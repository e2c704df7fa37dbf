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

"$WINE" wineboot -i >/dev/null 2>&1 </dev/null
# A crashing test ends at once instead of waiting in Wine's debugger.
"$WINE" reg delete 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
  /v Debugger /f >/dev/null 2>&1 </dev/null || true
"$WINESERVER" -w
"$WINESERVER" -p
# Start Wine's own services now, away from the command's output: a service
# started by the first test would inherit CTest's pipes and hold them open.
"$WINE" wineboot >/dev/null 2>&1 </dev/null

status=0
"$@" || status=$?
exit "$status"
