#!/usr/bin/env bash
# Builds the programs, lays out a demo installation in a temporary folder and
# runs the launcher there under Wine, then shows what happened.
set -eu
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build}
BUILD_DIR=$build "$root/tools/build.sh" >/dev/null
export WINEPREFIX=$build/wineprefix
demo=$(mktemp -d /tmp/stovrel_demo.XXXXXX)
cp "$build/bin/stovrel_launcher.exe" "$demo/"
echo "Demo installation: $demo"
"$build/wine_run.sh" "$demo/stovrel_launcher.exe" --enable_log
echo "--- stovrel_launcher.log ---"
cat "$demo/stovrel_launcher.log"
