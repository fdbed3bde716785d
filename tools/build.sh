#!/usr/bin/env bash
# Configures and builds everything (programs, tests, the Wine prefix) into
# BUILD_DIR (default: build/ in the repository), with STOVREL_JOBS parallel
# jobs (default: every CPU).
set -eu
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build}
. "$root/tools/run_env.sh"
# One build of a tree at a time: a demo started while the tests build waits
# for that build and then finds nothing left to do.
mkdir -p "$build"
exec 9>"$build/.build.lock"
flock 9
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" >/dev/null
cmake --build "$build" -j"$jobs"
