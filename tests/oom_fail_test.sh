#!/usr/bin/env bash
# An allocation that the system cannot serve: run oom_child with its address
# space limited to 3 GiB, so that its gigabyte requests soon fail. It must end
# with the out-of-memory exception (wine hands back the low byte, 0x08) after
# recording the normal out-of-memory notes and the size; through the nothrow
# form it gets null instead.
# Usage: oom_fail_test.sh WINE_RUN BUILD_PREFIX OOM_CHILD_EXE
. "$(dirname "${BASH_SOURCE[0]}")/../tools/preamble.sh"
wine_run=$1 build_prefix=$2 child=$3
report=$(mktemp)
stovrel_at_exit() { rm -f "$report"; }
# Keep the wine server out of the limit: the run's own when there is one
# (a no-op then), else one for the build's prefix that ends 10 s after its
# last process, so no server outlives a run of ctest alone.
export WINEPREFIX=${WINEPREFIX:-$build_prefix}
wineserver -p10 2>/dev/null || true
code=0
stovrel_run prlimit --as=$((3 * 1024 * 1024 * 1024)) "$wine_run" "$child" fail \
  "Z:$report" >/dev/null 2>&1 || code=$?
expected=$'crash_reason:pa_oom#crash_detail:pa_normal_oom#crash_requesting_size:1073741824#\n1 1073741824'
actual=$(cat "$report" 2>/dev/null) || actual="(no report)"
if [ "$code" -ne 8 ]; then echo "exit code $code, expected 8 (0xE0000008)"; exit 1; fi
if [ "$actual" != "$expected" ]; then printf 'report:\n%s\nexpected:\n%s\n' "$actual" "$expected"; exit 1; fi
echo "out-of-memory notes and exit code as expected"

# The same requests through the nothrow form: null comes back, no note is
# written, and the program goes on to its own exit code 4.
rm -f "$report"
code=0
stovrel_run prlimit --as=$((3 * 1024 * 1024 * 1024)) "$wine_run" "$child" \
  fail_nothrow "Z:$report" >/dev/null 2>&1 || code=$?
actual=$(cat "$report" 2>/dev/null) || actual="(no report)"
if [ "$code" -ne 4 ]; then echo "nothrow: exit code $code, expected 4"; exit 1; fi
if [ "$actual" != "null" ]; then printf 'nothrow report:\n%s\nexpected: null and no notes\n' "$actual"; exit 1; fi
echo "nothrow requests answered null"
