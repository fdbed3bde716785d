#!/usr/bin/env bash
# Builds everything and runs every test under Wine through CTest.
set -eu
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build}
BUILD_DIR=$build "$root/tools/build.sh"
# One wine server for the whole run keeps each program start short.
. "$root/tools/wine_session.sh"
ctest --test-dir "$build" -j"$(nproc)" --output-on-failure --timeout 300 "$@"
