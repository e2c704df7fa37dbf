#!/bin/sh
# Runs a Windows program under Wine; CMake's emulator for the cross build.
# The prefix comes from WINEPREFIX (see tools/wine-env.sh).
WINEDEBUG=${WINEDEBUG:--all}
export WINEDEBUG
exec /usr/lib/wine/wine64 "$@"
