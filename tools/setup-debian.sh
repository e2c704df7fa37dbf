#!/bin/sh
# Installs everything the build, the tests and the benchmarks need on a fresh
# Debian 12 machine. Run as root (or through sudo).
set -eu
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends \
  build-essential cmake ninja-build python3 \
  libasio-dev libfmt-dev googletest libgtest-dev libbenchmark-dev \
  libprotobuf-dev protobuf-compiler libicu-dev unicode-data \
  clang libclang-rt-dev \
  g++-mingw-w64-x86-64-posix wine64 wine
