#!/usr/bin/env bash
# The scripts' own checks, each through the scripts themselves on a built tree
# (run by .ci/run after tools/run_tests.sh has built it):
#   - Ctrl-C (SIGINT to the script's process group, as a terminal sends it) or
#     SIGTERM (to the script's process alone) while CTest runs, while each
#     program runs whole, during the demo's first run and during CI: the script ends
#     with 130 or 143, says so in one line, and leaves no process (event
#     servers, Wine's server and services included), no run folder and no
#     temporary folder behind;
#   - SIGKILL of a run: the next run stops what it left (its network
#     namespace ends with it) and removes its folder;
#   - a run without LANG (the POSIX locale) passes a test that makes a folder
#     named outside ASCII;
#   - too little free space beside the build: one line says what is needed,
#     before any copying;
#   - the format check fails when git cannot list the files;
#   - the demo runs to its end and shows both starts and both events.
# Each script under test runs as a user would start it (a session of its own,
# Ctrl-C not ignored), its every process marked with STOVREL_SCRIPTS_TEST in
# the environment. Prints one line per check and "N passed, N failed".
# Usage: scripts_test.sh [name regex]
. "$(dirname "${BASH_SOURCE[0]}")/preamble.sh"
. "$root/tools/run_env.sh"
filter=${1:-.}
if [ ! -f "$build/CTestTestfile.cmake" ] || [ ! -x "$build/wine_run.sh" ]; then
  echo "$build is not built yet: run bash tools/run_tests.sh first." >&2
  exit 1
fi
work=$(mktemp -d "$TMPDIR/stovrel_scripts_test.XXXXXX")
mark_prefix=$stovrel_token
stovrel_before_stop() {
  stovrel_stop_pids_with "^STOVREL_SCRIPTS_TEST=$mark_prefix-" || true
}
stovrel_at_exit() {
  stovrel_before_stop
  rm -rf "$work"
}

failures=() passed=0 failed=0
fail() { failures+=("$*"); }

# Starts tools/$1 with the further arguments in a session of its own, as a
# terminal would (SIGINT at its default), its output in $work/$mark.log, with
# the marker $mark; sets $pid. (Python is told not to set LC_CTYPE for the
# script when the locale is POSIX.) Extra environment comes from $script_env,
# and the variables to leave out as "-u NAME" from $script_unset.
start_script() {
  local script=$1
  shift
  env -u STOVREL_RUNS -u STOVREL_NETNS ${script_unset[@]+"${script_unset[@]}"} \
    "STOVREL_SCRIPTS_TEST=$mark" ${script_env[@]+"${script_env[@]}"} \
    PYTHONCOERCECLOCALE=0 python3 -c '
import os, signal, sys
signal.signal(signal.SIGINT, signal.SIG_DFL)
os.setsid()
del os.environ["PYTHONCOERCECLOCALE"]
os.execvp("bash", ["bash"] + sys.argv[1:])' "$root/tools/$script" "$@" \
    >"$work/$mark.log" 2>&1 </dev/null &
  pid=$!
}

marked() { stovrel_pids_with "^STOVREL_SCRIPTS_TEST=$1\$"; }

# Waits (up to 5 minutes: the build may have to catch up) for a process of
# the marked run whose command line matches $1; fails the check otherwise.
wait_for_process() {
  local pattern=$1 p
  for _ in $(seq 3000); do
    for p in $(marked "$mark"); do
      { tr '\0' ' ' <"/proc/$p/cmdline"; } 2>/dev/null |
        grep -qE -- "$pattern" && return 0
    done
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  fail "no process matching '$pattern' came up; the script's output:" \
    "$(tail -20 "$work/$mark.log")"
  return 1
}

# Sets $code to the script's exit code once it has ended (up to ten minutes:
# a run that goes to its end).
wait_for_end() {
  code=0
  for _ in $(seq 6000); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    fail "the script was still running after ten minutes"
    kill -KILL "$pid" 2>/dev/null || true
  fi
  wait "$pid" || code=$?
}

# The run folders of the build now, but those of runs still going.
ended_run_folders() {
  local folder
  for folder in "$build"/run.*; do
    [ -d "$folder" ] || continue
    [ -f "$folder/owner" ] && stovrel_run_alive "$(<"$folder/owner")" && continue
    echo "$folder"
  done
}

# After the script has ended: exit code $1, one line saying it was
# interrupted, nothing of it left.
expect_interrupted() {
  local expected=$1 lines
  wait_for_end
  [ "$code" = "$expected" ] || fail "exit code $code, expected $expected"
  lines=$(grep -c 'interrupted' "$work/$mark.log" || true)
  [ "$lines" = 1 ] || fail "$lines lines say it was interrupted, not 1:" \
    "$(tail -20 "$work/$mark.log")"
  expect_nothing_left "$mark"
}

# No process marked $1 remains, and no run folder but those of runs still
# going and those there before the check.
expect_nothing_left() {
  local left
  left=$(marked "$1")
  if [ -n "$left" ]; then
    fail "processes left: $(for p in $left; do
      echo "$p: $({ tr '\0' ' ' <"/proc/$p/cmdline"; } 2>/dev/null)"; done)"
    kill -KILL $left 2>/dev/null || true
  fi
  left=$(ended_run_folders | grep -vxF -f "$work/folders_before" || true)
  if [ -n "$left" ]; then
    fail "run folders left: $left"
  fi
}

check_ctrl_c_during_ctest() {
  start_script run_tests.sh -R LaunchEventTest
  wait_for_process 'event_server\.py' || return 0
  kill -INT -- "-$pid"
  expect_interrupted 130
}

# CI as a whole, while its test run's CTest runs: CI says it, its steps
# stay quiet.
check_ctrl_c_during_ci() {
  start_script ../.ci/run
  wait_for_process '^ctest ' || return 0
  kill -INT -- "-$pid"
  expect_interrupted 130
}

check_sigterm_during_ctest() {
  start_script run_tests.sh -R LaunchEventTest
  wait_for_process 'event_server\.py' || return 0
  kill -TERM "$pid"
  expect_interrupted 143
}

check_ctrl_c_during_whole_programs() {
  start_script run_whole_programs.sh 1
  wait_for_process ' --gtest_shuffle' || return 0
  kill -INT -- "-$pid"
  expect_interrupted 130
}

check_ctrl_c_during_the_demos_first_run() {
  mkdir -p "$work/tmp"
  script_env=(TMPDIR="$work/tmp")
  start_script demo.sh
  script_env=()
  wait_for_process 'demo_event_host\.exe' || return 0
  kill -INT -- "-$pid"
  expect_interrupted 130
  # Only Wine's own folder for its servers' sockets (wine-XXXXXX, one per
  # user) may remain, and nothing of this run's server in it.
  local left
  left=$(cd "$work/tmp" && ls -Ad -- * */* 2>/dev/null | grep -vx 'wine-[^/]*' ||
    true)
  [ -z "$left" ] || fail "left in TMPDIR: $left"
}

check_sigkill_is_cleaned_up_by_the_next_run() {
  start_script run_tests.sh -R LaunchEventTest
  wait_for_process 'event_server\.py' || return 0
  local dead_mark=$mark netns folder
  netns=$(readlink "/proc/$pid/ns/net")
  folder=$(grep -ls "^$pid-" "$build"/run.*/owner | xargs -r dirname || true)
  kill -KILL "$pid"
  wait "$pid" 2>/dev/null || true
  if [ -z "$(marked "$dead_mark")" ] || [ -z "$folder" ]; then
    fail "SIGKILL left nothing to clean up: the check shows nothing"
    return 0
  fi
  mark=$mark_prefix-next
  start_script run_tests.sh -R 'PeTagHelperTest.PathOutsideAscii$'
  wait_for_end
  [ "$code" = 0 ] || fail "the next run ended with $code:" \
    "$(tail -20 "$work/$mark.log")"
  grep -q "Removing what an ended run left: $folder" "$work/$mark.log" ||
    fail "the next run did not say it removed $folder"
  expect_nothing_left "$dead_mark"
  local p
  for p in /proc/[0-9]*; do
    if [ "$(readlink "$p/ns/net" 2>/dev/null)" = "$netns" ]; then
      fail "the killed run's network namespace is still held by ${p#/proc/}"
      break
    fi
  done
}

check_run_without_lang() {
  script_unset=(-u LANG -u LC_ALL -u LC_CTYPE -u LANGUAGE)
  start_script run_tests.sh -R 'PeTagHelperTest.PathOutsideAscii$'
  script_unset=()
  wait_for_end
  [ "$code" = 0 ] || fail "ended with $code:" "$(tail -30 "$work/$mark.log")"
}

# A build tree on a file system too small for a copy of its Wine prefix.
check_too_little_free_space() {
  local fake=$work/small
  mkdir -p "$fake"
  local unshare=(unshare -m)
  [ "$(id -u)" = 0 ] || unshare=(unshare -r -m)
  "${unshare[@]}" env -u STOVREL_RUNS -u STOVREL_NETNS \
    "STOVREL_SCRIPTS_TEST=$mark" BUILD_DIR="$fake" bash -c '
      set -e
      mount -t tmpfs -o size=40m tmpfs "$1"
      mkdir -p "$1/wineprefix"
      head -c $((24 * 1024 * 1024)) /dev/zero >"$1/wineprefix/system.reg"
      : >"$1/CTestTestfile.cmake"
      printf "#!/bin/sh\nexit 0\n" >"$1/wine_run.sh"
      chmod +x "$1/wine_run.sh"
      code=0
      bash "$2/tools/run_whole_programs.sh" 1 || code=$?
      echo "exit $code"
      ls "$1" | grep "^run\." && echo "a run folder is left" || true
    ' _ "$fake" "$root" >"$work/$mark.log" 2>&1 || true
  local log
  log=$(<"$work/$mark.log")
  grep -q '^exit [1-9]' <<<"$log" || fail "the run did not fail: $log"
  [ "$(grep -c 'Not enough free space' <<<"$log")" = 1 ] ||
    fail "no one line about the space needed: $log"
  grep -q '^cp: ' <<<"$log" && fail "it copied anyway: $log"
  grep -q 'a run folder is left' <<<"$log" && fail "a run folder is left: $log"
  return 0
}

# The demo as a newcomer runs it, to its end: both starts of the application
# with the command lines it was given, both events, and nothing left.
check_demo_shows_both_runs() {
  start_script demo.sh
  wait_for_end
  local log
  log=$(<"$work/$mark.log")
  [ "$code" = 0 ] || fail "exit code $code: $(tail -20 <<<"$log")"
  grep -qE '^  command line: .*\\versions\\1\.2\.0\\stovrel_app\.exe --enable_log --start_page=home "demo argument"$' <<<"$log" ||
    fail "the ordinary start's command line is not shown: $log"
  grep -qE '^  command line: .*\\tray\\stovrel_app_tray\.exe --enable_log --start_type=autorun$' <<<"$log" ||
    fail "the auto-run start's command line is not shown: $log"
  [ "$(grep -c '^event server received POST /v1/json:' <<<"$log")" = 2 ] ||
    fail "not two events shown: $log"
  local folder
  folder=$(sed -n 's/^Demo installation: \(.*\) (removed when the demo ends)$/\1/p' <<<"$log")
  [ -n "$folder" ] && [ ! -e "$folder" ] ||
    fail "the demo's folder '$folder' is left"
  expect_nothing_left "$mark"
}

check_format_check_fails_without_git() {
  mkdir -p "$work/bin"
  printf '#!/bin/sh\necho "fatal: not a git repository" >&2\nexit 128\n' \
    >"$work/bin/git"
  chmod +x "$work/bin/git"
  script_env=(PATH="$work/bin:$PATH")
  start_script check_format.sh
  script_env=()
  wait_for_end
  [ "$code" != 0 ] || fail "passed although git failed:" \
    "$(cat "$work/$mark.log")"
}

script_env=() script_unset=()
for check in $(declare -F | awk '$3 ~ /^check_/ { print $3 }'); do
  grep -qE -- "$filter" <<<"$check" || continue
  mark=$mark_prefix-$check
  failures=()
  ended_run_folders >"$work/folders_before"
  start=$SECONDS
  "$check"
  if [ ${#failures[@]} -eq 0 ]; then
    echo "passed ${check#check_} ($((SECONDS - start)) s)"
    passed=$((passed + 1))
  else
    echo "FAILED ${check#check_} ($((SECONDS - start)) s)"
    printf '  %s\n' "${failures[@]}"
    failed=$((failed + 1))
  fi
done
echo "scripts: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
