#!/usr/bin/env bash
# Configures and builds everything (programs, tests, the Wine prefix) into
# BUILD_DIR (default: build/ in the repository), with STOVREL_JOBS parallel
# jobs (default: every CPU). Shows the build's progress, and nothing when
# there is nothing to build. The compiler's and Wine's temporary files go in
# a folder of the build's own, removed at the end, not in TMPDIR.
. "$(dirname "${BASH_SOURCE[0]}")/preamble.sh"
# One build of a tree at a time: a demo started while the tests build waits
# for that build and then finds nothing left to do.
mkdir -p "$build"
exec 9>"$build/.build.lock"
stovrel_run flock 9

# A whole build takes about 800 MB, most of it the Wine prefix; what is there
# already counts. Said in one line before anything is written.
need=$((900 - $(du -sm --exclude='run.*' "$build" | cut -f1)))
[ "$need" -ge 100 ] || need=100
free=$(($(df -Pk "$build" | awk 'NR == 2 { print $4 }') / 1024))
if [ "$free" -lt "$need" ]; then
  echo "Not enough free space: the build needs $need MB more in $build;" \
    "$free MB are free." >&2
  exit 1
fi

# Left by a build that was killed: nobody else builds while we hold the lock.
rm -rf "$build/tmp.build"
mkdir "$build/tmp.build"
export TMPDIR=$build/tmp.build
stovrel_at_exit() { rm -rf "$build/tmp.build"; }

if [ ! -f "$build/CMakeCache.txt" ]; then
  echo "Configuring the build in $build; the first build takes a few minutes."
fi
stovrel_run cmake -S "$root" -B "$build" \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" >/dev/null
# A target that was up to date says so in a line of its own: left out.
stovrel_run bash -c 'set -o pipefail
  cmake --build "$1" -j"$2" | sed -u "/] Built target /d"' _ "$build" "$jobs"
