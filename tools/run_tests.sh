#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test under Wine
# through CTest, in a network namespace and with a Wine prefix and server of
# this run's own. STOVREL_JOBS sets the number of parallel jobs (default:
# every CPU); further arguments go to ctest (e.g. -R <regex>).
set -eu
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build}
. "$root/tools/run_env.sh"
bash "$root/tools/install_deps.sh"
stovrel_enter_netns "$@"
BUILD_DIR=$build "$root/tools/build.sh"
trap stovrel_wine_session_end EXIT
stovrel_wine_session
ctest --test-dir "$build" -j"$jobs" --output-on-failure --timeout 300 "$@"
