#!/usr/bin/env bash
# Builds everything and runs every test under Wine through CTest.
set -eu
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build}
BUILD_DIR=$build "$root/tools/build.sh"
# One wine server for the whole run keeps each program start short.
export WINEPREFIX=$build/wineprefix
wineserver -p 2>/dev/null || true  # may be running already
trap 'wineserver -k 2>/dev/null || true' EXIT
# Start Wine's background services now, away from CTest's output pipes: a
# service that inherited such a pipe would keep CTest waiting for its end.
"$build/wine_run.sh" cmd /c exit </dev/null >/dev/null 2>&1 || true
ctest --test-dir "$build" -j"$(nproc)" --output-on-failure --timeout 300 "$@"
