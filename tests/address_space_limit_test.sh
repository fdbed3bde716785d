#!/usr/bin/env bash
# Readers of whole files (the tag reader, the JSON file reader) under an
# address space limited to 3 GiB, where a file of 2 GiB cannot be held: each
# program's NoMemoryForTheFileIsUnreadable case must run (not skip) and pass.
# Usage: address_space_limit_test.sh WINE_RUN BUILD_PREFIX TEST_EXE...
. "$(dirname "${BASH_SOURCE[0]}")/../tools/preamble.sh"
wine_run=$1 build_prefix=$2
shift 2
# Keep the wine server out of the limit: the run's own when there is one
# (a no-op then), else one for the build's prefix that ends 10 s after its
# last process, so no server outlives a run of ctest alone.
export WINEPREFIX=${WINEPREFIX:-$build_prefix}
wineserver -p10 2>/dev/null || true
status=0
for program in "$@"; do
  code=0
  output=$(STOVREL_ADDRESS_SPACE_LIMITED=1 prlimit --as=$((3 * 1024 * 1024 * 1024)) \
           "$wine_run" "$program" --gtest_filter='*.NoMemoryForTheFileIsUnreadable' 2>&1) ||
    code=$?
  if [ "$code" -ne 0 ] || ! grep -q '^\[  PASSED  \] 1 test\.' <<<"$output" ||
     grep -q 'SKIPPED' <<<"$output"; then
    printf '%s (exit code %s):\n%s\n' "$program" "$code" "$output"
    status=1
  else
    echo "$(basename "$program"): passed under the limit"
  fi
done
exit $status
