#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test under Wine
# through CTest, in a network namespace and with a Wine prefix and server of
# this run's own. STOVREL_JOBS sets the number of parallel jobs (default:
# every CPU); further arguments go to ctest (e.g. -R <regex>).
. "$(dirname "${BASH_SOURCE[0]}")/preamble.sh"
. "$root/tools/run_env.sh"
stovrel_run bash "$root/tools/install_deps.sh"
stovrel_enter_netns "$@"
stovrel_run_start
BUILD_DIR=$build stovrel_run bash "$root/tools/build.sh"
stovrel_wine_session
stovrel_run ctest --test-dir "$build" -j"$jobs" --output-on-failure \
  --timeout 300 "$@"
