#!/usr/bin/env bash
# Runs each gtest program of a built tree whole, once, its cases in a
# shuffled order, besides CTest's run of one case per process: a case that
# leaves state behind (environment, registry, a prefix-wide store) or
# depends on another case's shows up here. Programs whose cases take a CTest
# resource lock (port 443, the elevation service's COM registration) run one
# after another; the others run beside them, all at once.
# Usage: run_whole_programs.sh [SEED]   (default: STOVREL_SHUFFLE_SEED, else
# a random one; the seed is printed so that a failing order can be rerun)
set -eu
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build}
seed=${1:-${STOVREL_SHUFFLE_SEED:-$(( (RANDOM << 15 | RANDOM) % 99999 + 1 ))}}
logs=$build/whole_runs
rm -rf "$logs"
mkdir -p "$logs"

# Before CTest lists the tests: listing may run programs to discover cases.
. "$root/tools/wine_session.sh"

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

pids=()
while IFS=$'\t' read -r kind program directory; do
  [ "$kind" = unlocked ] || continue
  run_one "$program" "$directory" &
  pids+=($!)
done <<<"$programs"
while IFS=$'\t' read -r kind program directory; do
  [ "$kind" = locked ] || continue
  run_one "$program" "$directory"
done <<<"$programs"
for pid in "${pids[@]}"; do wait "$pid"; done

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
