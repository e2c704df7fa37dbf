#!/bin/sh
# Installs what the build needs on a fresh Debian 12 machine; run as root.
#   tools/setup-debian.sh        everything: tests, Windows build, Wine, fuzzing
#   tools/setup-debian.sh run    only what building the Linux program needs
set -eu
export DEBIAN_FRONTEND=noninteractive
packages="build-essential cmake ninja-build python3 libasio-dev libfmt-dev
  googletest libgtest-dev"
if [ "${1:-all}" != run ]; then
  packages="$packages libbenchmark-dev libprotobuf-dev protobuf-compiler
    libicu-dev unicode-data clang libclang-rt-dev
    g++-mingw-w64-x86-64-posix wine64 wine"
fi
apt-get update -q
# shellcheck disable=SC2086
apt-get install -y -q --no-install-recommends $packages
