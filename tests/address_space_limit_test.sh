#!/usr/bin/env bash
# Readers of whole files (the tag reader, the JSON file reader) under an
# address space limited to 3 GiB, where a file of 2 GiB cannot be held: each
# program's NoMemoryForTheFileIsUnreadable case must run (not skip) and pass.
# Usage: address_space_limit_test.sh WINE_RUN TEST_EXE...
set -u
wine_run=$1
shift
# Keep the shared wine server (WINEPREFIX from the test's environment) out of
# the limit.
wineserver -p 2>/dev/null
status=0
for program in "$@"; do
  output=$(STOVREL_ADDRESS_SPACE_LIMITED=1 prlimit --as=$((3 * 1024 * 1024 * 1024)) \
           "$wine_run" "$program" --gtest_filter='*.NoMemoryForTheFileIsUnreadable' 2>&1)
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
