#!/usr/bin/env bash
# Configures and builds everything (programs, tests, the Wine prefix) into
# BUILD_DIR (default: build/ in the repository), with STOVREL_JOBS parallel
# jobs (default: every CPU). Shows the build's progress, and nothing when
# there is nothing to build.
. "$(dirname "${BASH_SOURCE[0]}")/preamble.sh"
# One build of a tree at a time: a demo started while the tests build waits
# for that build and then finds nothing left to do.
mkdir -p "$build"
exec 9>"$build/.build.lock"
stovrel_run flock 9
if [ ! -f "$build/CMakeCache.txt" ]; then
  echo "Configuring the build in $build; the first build takes a few minutes."
fi
stovrel_run cmake -S "$root" -B "$build" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" >/dev/null
# A target that was up to date says so in a line of its own: left out.
stovrel_run bash -c 'set -o pipefail
  cmake --build "$1" -j"$2" | sed -u "/] Built target /d"' _ "$build" "$jobs"
