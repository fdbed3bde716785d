#!/usr/bin/env bash
# Runs each gtest program of a built tree whole, once, its cases in a
# shuffled order, besides CTest's run of one case per process: a case that
# leaves state behind (environment, registry, a prefix-wide store) or
# depends on another case's shows up here. Programs whose cases take a CTest
# resource lock (port 443, the elevation service's COM registration) run one
# after another; the others run beside them, up to STOVREL_JOBS at a time
# (default: every CPU). Like the test command, in a network namespace and
# with a Wine prefix and server of this run's own.
# Usage: run_whole_programs.sh [SEED]   (default: STOVREL_SHUFFLE_SEED, else
# a random one; the seed is printed so that a failing order can be rerun)
. "$(dirname "${BASH_SOURCE[0]}")/preamble.sh"
. "$root/tools/run_env.sh"
seed=${1:-${STOVREL_SHUFFLE_SEED:-$(( (RANDOM << 15 | RANDOM) % 99999 + 1 ))}}
case $seed in
  '' | *[!0-9]*) echo "the seed must be a whole number, not '$seed'" >&2; exit 2 ;;
esac
if [ ! -f "$build/CTestTestfile.cmake" ] || [ ! -x "$build/wine_run.sh" ]; then
  echo "$build is not built yet: run bash tools/run_tests.sh first" \
    "(it builds, then runs the tests)." >&2
  exit 1
fi
stovrel_enter_netns "$seed"
stovrel_run_start
logs=$build/whole_runs
rm -rf "$logs"
mkdir -p "$logs"

# Before CTest lists the tests: listing may run programs to discover cases.
stovrel_wine_session

# "locked|unlocked<TAB>program<TAB>working folder" for each gtest program
# CTest knows.
programs=$(ctest --test-dir "$build" --show-only=json-v1 | python3 -c '
import json, sys
found = {}
for test in json.load(sys.stdin)["tests"]:
    command = test.get("command") or []
    if len(command) < 2 or not command[1].endswith(".exe"):
        continue
    properties = {p["name"]: p["value"] for p in test.get("properties", [])}
    locked, _ = found.get(command[1], (False, None))
    found[command[1]] = (locked or "RESOURCE_LOCK" in properties,
                         properties.get("WORKING_DIRECTORY", "."))
for program, (locked, directory) in sorted(found.items()):
    print("locked" if locked else "unlocked", program, directory, sep="\t")
')

echo "Each gtest program whole, shuffled with seed $seed (rerun: $0 $seed)"

# Runs one program whole; its output goes to its log, its result to a file.
run_one() {
  local program=$1 directory=$2 name
  name=$(basename "$program" .exe)
  local start=$SECONDS
  if (cd "$directory" && timeout 1200 "$build/wine_run.sh" "$program" \
        --gtest_shuffle --gtest_random_seed="$seed") \
        >"$logs/$name.log" 2>&1 </dev/null; then
    echo "passed $name $((SECONDS - start)) s" >"$logs/$name.result"
  else
    echo "FAILED $name (exit $?) $((SECONDS - start)) s" >"$logs/$name.result"
  fi
}

# The locked programs one after another in the background, the others beside
# them: never more than $jobs programs at once.
unlocked=() locked=()
while IFS=$'\t' read -r kind program directory; do
  if [ "$kind" = locked ]; then
    locked+=("$program"$'\t'"$directory")
  else
    unlocked+=("$program"$'\t'"$directory")
  fi
done <<<"$programs"
(
  for entry in "${locked[@]}"; do run_one "${entry%%$'\t'*}" "${entry#*$'\t'}"; done
) &
running=1
for entry in "${unlocked[@]}"; do
  if [ $running -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  run_one "${entry%%$'\t'*}" "${entry#*$'\t'}" &
  running=$((running + 1))
done
wait

status=0
for result in "$logs"/*.result; do
  cat "$result"
  if grep -q '^FAILED' "$result"; then
    status=1
    log=${result%.result}.log
    echo "---- $log"
    cat "$log"
    echo "----"
  fi
done
[ $status -eq 0 ] && echo "Every program passed whole (seed $seed)." ||
  echo "Some programs failed whole (seed $seed)."
exit $status
