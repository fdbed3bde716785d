#!/usr/bin/env bash
# The scripts' own checks, each through the scripts themselves on a built tree
# (run by .ci/run after tools/run_tests.sh has built it):
#   - Ctrl-C (SIGINT to the script's process group, as a terminal sends it) or
#     SIGTERM (to the script's process alone) during a cold build, while
#     CTest runs, while each program runs whole, during the demo's first run,
#     during the scripts' test and during CI: the script ends with 130 or 143,
#     says so in one line and prints nothing after it, and leaves no process
#     (event servers, Wine's server and services included), no run folder and
#     nothing in TMPDIR behind; Ctrl-C while CTest runs also as an ordinary
#     user (when this runs as root);
#   - SIGKILL of a run, as the user running this and (when that is root) as
#     an ordinary user: the next run stops what it left (its network
#     namespace ends with it), removes its folder and passes;
#   - a run without LANG (the POSIX locale) passes a test that makes a folder
#     named outside ASCII;
#   - too little free space for the build or beside it for a run: one line
#     says what is needed, before anything is built or copied;
#   - the format check fails when git cannot list the files;
#   - the demo runs to its end and shows both starts and both events.
# Every script under test has a TMPDIR of its own, which must be empty once
# it has ended.
# Each script under test runs as a user would start it (a session of its own,
# Ctrl-C not ignored), its every process marked with STOVREL_SCRIPTS_TEST in
# the environment and a run of its own inside this script's. Prints one line
# per check and "N passed, N failed".
# Usage: scripts_test.sh [name regex]
. "$(dirname "${BASH_SOURCE[0]}")/preamble.sh"
. "$root/tools/run_env.sh"
filter=${1:-.}
if [ ! -f "$build/CTestTestfile.cmake" ] || [ ! -x "$build/wine_run.sh" ]; then
  echo "$build is not built yet: run bash tools/run_tests.sh first." >&2
  exit 1
fi
stovrel_remove_ended_runs
stovrel_run_start
work=$(stovrel_temp_dir stovrel_scripts_test)
mark_prefix=$stovrel_token

failures=() passed=0 failed=0
fail() { failures+=("$*"); }

# Starts tools/$1 with the further arguments in a session of its own, as a
# terminal would (SIGINT at its default), its output in $work/$mark.log, with
# the marker $mark added to those it has and a TMPDIR of its own
# (${tmp_of[$mark]} seen from here); sets $pid. It is a run of its own inside
# this script's (STOVREL_ENCLOSING_RUNS), so that stopping this script stops
# it too.
# (Python is told not to set LC_CTYPE for the script when the locale is
# POSIX.) Extra environment comes from $script_env, the variables to leave out
# as "-u NAME" from $script_unset, and a command to start it through (another
# user, say) from $script_through.
start_script() {
  local script=$1 tmp=$work/$mark.tmp
  shift
  if [ -n "${user_build:-}" ]; then
    tmp_of[$mark]=$user_build/tmp.$mark
    tmp=$build/tmp.$mark
    mkdir -p "${tmp_of[$mark]}"
    chown 65534:65534 "${tmp_of[$mark]}"
  else
    tmp_of[$mark]=$tmp
    mkdir -p "$tmp"
  fi
  env -u STOVREL_RUNS -u STOVREL_NETNS ${script_unset[@]+"${script_unset[@]}"} \
    "STOVREL_SCRIPTS_TEST=${STOVREL_SCRIPTS_TEST:+$STOVREL_SCRIPTS_TEST,}$mark" \
    "STOVREL_ENCLOSING_RUNS=$STOVREL_RUNS" TMPDIR="$tmp" \
    ${script_env[@]+"${script_env[@]}"} \
    ${script_through[@]+"${script_through[@]}"} \
    env PYTHONCOERCECLOCALE=0 python3 -c '
import os, signal, sys
signal.signal(signal.SIGINT, signal.SIG_DFL)
os.setsid()
del os.environ["PYTHONCOERCECLOCALE"]
os.execvp("bash", ["bash"] + sys.argv[1:])' "$root/tools/$script" "$@" \
    >"$work/$mark.log" 2>&1 </dev/null &
  pid=$!
}

marked() { stovrel_pids_with "^STOVREL_SCRIPTS_TEST=(.*,)?$1(,.*)?\$"; }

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
# a run that goes to its end), and $took to the seconds since $signalled
# (set by signal) when there is one.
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
  took=
  [ -z "${signalled:-}" ] || took=$((SECONDS - signalled))
  signalled=
}

# Sends signal $1 to the script, to its whole process group with -g as $2.
signal() {
  signalled=$SECONDS
  if [ "${2:-}" = -g ]; then
    kill "-$1" -- "-$pid"
  else
    kill "-$1" "$pid"
  fi
}

# The run folders of the build $1 (default: $build) now, but those of runs
# still going.
ended_run_folders() {
  local folder
  for folder in "${1:-$build}"/run.*; do
    [ -d "$folder" ] && ! stovrel_run_folder_alive "$folder" && echo "$folder"
  done
  return 0
}

# After the script has ended: exit code $1, one line saying it was
# interrupted and nothing printed after it, nothing of it left.
expect_interrupted() {
  local expected=$1 lines
  wait_for_end
  [ "$code" = "$expected" ] || fail "exit code $code, expected $expected"
  lines=$(grep -c 'interrupted' "$work/$mark.log" || true)
  [ "$lines" = 1 ] || fail "$lines lines say it was interrupted, not 1:" \
    "$(tail -20 "$work/$mark.log")"
  tail -n 1 "$work/$mark.log" | grep -q 'interrupted (SIG' ||
    fail "printed after the line that says it was interrupted:" \
      "$(sed -n '/interrupted (SIG/,$p' "$work/$mark.log" | head -20)"
  [ -z "$took" ] || info+=" (stopped in $took s)"
  expect_nothing_left "$mark"
}

# No process marked $1 remains, no run folder of the build $2 (default:
# $build) but those of runs still going and those there before the check,
# and nothing in the script's TMPDIR.
expect_nothing_left() {
  local left
  left=$(marked "$1")
  if [ -n "$left" ]; then
    fail "processes left: $(for p in $left; do
      echo "$p: $({ tr '\0' ' ' <"/proc/$p/cmdline"; } 2>/dev/null)"; done)"
    kill -KILL $left 2>/dev/null || true
  fi
  left=$(ended_run_folders "${2:-}" | grep -vxF -f "$work/folders_before" || true)
  if [ -n "$left" ]; then
    fail "run folders left: $left"
  fi
  left=$(cd "${tmp_of[$1]}" 2>/dev/null && find . -mindepth 1 | head -5)
  [ -z "$left" ] || fail "left in TMPDIR: $left"
}

# A build tree of its own, cold, for the checks that need one; removed by
# the check.
cold_build() {
  mkdir -p "$work/$mark.build"
  script_env=(BUILD_DIR="$work/$mark.build")
}

check_ctrl_c_during_a_cold_build() {
  cold_build
  start_script run_tests.sh -R PeTagHelperTest
  script_env=()
  wait_for_process "cc1plus .*$root/base/" || return 0
  signal INT -g
  expect_interrupted 130
  rm -rf "$work/$mark.build"
}

check_ctrl_c_during_ctest() {
  start_script run_tests.sh -R LaunchEventTest
  wait_for_process 'event_server\.py' || return 0
  signal INT -g
  expect_interrupted 130
}

# CI as a whole, while its test run's CTest runs: CI says it, its steps
# stay quiet.
check_ctrl_c_during_ci() {
  start_script ../.ci/run
  wait_for_process '^ctest ' || return 0
  signal INT -g
  expect_interrupted 130
}

check_sigterm_during_ctest() {
  start_script run_tests.sh -R LaunchEventTest
  wait_for_process 'event_server\.py' || return 0
  signal TERM
  expect_interrupted 143
}

check_ctrl_c_during_whole_programs() {
  start_script run_whole_programs.sh 1
  wait_for_process ' --gtest_shuffle' || return 0
  signal INT -g
  expect_interrupted 130
}

check_ctrl_c_during_the_demos_first_run() {
  start_script demo.sh
  wait_for_process 'demo_event_host\.exe' || return 0
  signal INT -g
  expect_interrupted 130
}

# The scripts' test itself, stopped while its demo check runs: the runs it
# started as runs of their own stop with it.
check_ctrl_c_during_the_scripts_test() {
  start_script scripts_test.sh '^check_demo_shows_both_runs$'
  wait_for_process 'demo_event_host\.exe' || return 0
  signal INT -g
  expect_interrupted 130
}

# An ordinary user's view of this tree, for a check run as root: a copy of
# the tree and its build (but the run folders) owned by nobody, seen at their
# own paths in a mount namespace of the check's own (CMake's build knows its
# paths). Where a folder above the tree is closed to other users, a folder
# open to all, holding only the way to the tree, is put over it there. Sets
# $user_build, the copy of the build seen from here, and script_through.
# The copy is made once and shared by the checks that use it.
as_an_ordinary_user() {
  local copy=$work/user_tree uid=65534 parts part path= closed=
  if [ ! -d "$copy" ]; then
    mkdir -p "$copy/root" "$copy/build"
    tar -C "$root" --exclude=./.git --exclude="./${build#"$root"/}" -cf - . |
      tar -C "$copy/root" -xf -
    tar -C "$build" --exclude='./run.*' --exclude=./whole_runs -cf - . |
      tar -C "$copy/build" -xf -
    mkdir -p "$copy/build/user_home"
    chown -R "$uid:$uid" "$copy"
  fi
  user_build=$copy/build
  IFS=/ read -ra parts <<<"${root#/}"
  for part in "${parts[@]}"; do
    [ -z "$closed" ] || break
    [ $(($(stat -c '%#a' "$path/" ) & 1)) = 1 ] || closed=${path:-/}
    path+=/$part
  done
  # shellcheck disable=SC2016
  script_through=(unshare -m --propagation private bash -c '
    set -e
    copy=$1 root=$2 build=$3 closed=$4
    shift 4
    exec {tree}<"$copy/root" {built}<"$copy/build"
    if [ -n "$closed" ]; then
      mount -t tmpfs -o mode=755 stovrel_user_view "$closed"
      mkdir -p "$root" "$build"
    fi
    mount --bind "/proc/$$/fd/$tree" "$root"
    mkdir -p "$build" 2>/dev/null || true
    mount --bind "/proc/$$/fd/$built" "$build"
    exec {tree}<&- {built}<&-
    exec setpriv --reuid=65534 --regid=65534 --clear-groups \
      env HOME="$build/user_home" "$@"' _ "$copy" "$root" "$build" "$closed")
}

# SIGKILL of a run (the script alone: its CTest, tests and servers live on);
# the next run of the same build, with another TMPDIR, stops what it left and
# removes its folder, and passes.
sigkill_is_cleaned_up_by_the_next_run() {
  local builds=${user_build:-$build}
  start_script run_tests.sh -R LaunchEventTest
  wait_for_process 'event_server\.py' || return 0
  local dead_mark=$mark netns folder
  netns=$(readlink "/proc/$pid/ns/net")
  if [ -n "${user_build:-}" ] && [ "$(stat -c %u "/proc/$pid")" != 65534 ]; then
    fail "the run is not an ordinary user's: uid $(stat -c %u "/proc/$pid")"
  fi
  folder=$(grep -lsE "(^|,)$pid-[0-9]+\$" "$builds"/run.*/owner |
    xargs -r dirname || true)
  kill -KILL "$pid"
  wait "$pid" 2>/dev/null || true
  if [ -z "$(marked "$dead_mark")" ] || [ -z "$folder" ]; then
    fail "SIGKILL left nothing to clean up: the check shows nothing"
    return 0
  fi
  mark=$dead_mark-next
  start_script run_tests.sh -R 'PeTagHelperTest.PathOutsideAscii$'
  wait_for_end
  [ "$code" = 0 ] || fail "the next run ended with $code:" \
    "$(tail -20 "$work/$mark.log")"
  grep -q "Removing what an ended run left: $build/${folder##*/}" \
    "$work/$mark.log" ||
    fail "the next run did not say it removed ${folder##*/}:" \
      "$(tail -20 "$work/$mark.log")"
  expect_nothing_left "$dead_mark" "$builds"
  expect_nothing_left "$mark" "$builds"
  local p
  for p in /proc/[0-9]*; do
    if [ "$(readlink "$p/ns/net" 2>/dev/null)" = "$netns" ]; then
      fail "the killed run's network namespace is still held by ${p#/proc/}"
      break
    fi
  done
}

check_sigkill_is_cleaned_up_by_the_next_run() {
  sigkill_is_cleaned_up_by_the_next_run
}

# The same for an ordinary user, whose runs are in user namespaces of their
# own. Run as that user, the check above is this one.
check_sigkill_is_cleaned_up_by_the_next_run_as_an_ordinary_user() {
  if [ "$(id -u)" != 0 ]; then
    info=" (the check above ran as an ordinary user)"
    return 0
  fi
  as_an_ordinary_user
  sigkill_is_cleaned_up_by_the_next_run
  script_through=() user_build=
}

# Ctrl-C to an ordinary user's run, whose processes are in a user namespace
# of its own.
check_ctrl_c_during_ctest_as_an_ordinary_user() {
  if [ "$(id -u)" != 0 ]; then
    info=" (check_ctrl_c_during_ctest ran as an ordinary user)"
    return 0
  fi
  as_an_ordinary_user
  start_script run_tests.sh -R LaunchEventTest
  wait_for_process 'event_server\.py' || return 0
  [ "$(stat -c %u "/proc/$pid")" = 65534 ] ||
    fail "the run is not an ordinary user's: uid $(stat -c %u "/proc/$pid")"
  signal INT -g
  expect_interrupted 130
  local left
  left=$(ended_run_folders "$user_build")
  [ -z "$left" ] || fail "run folders left: $left"
  script_through=() user_build=
}

check_run_without_lang() {
  script_unset=(-u LANG -u LC_ALL -u LC_CTYPE -u LANGUAGE)
  start_script run_tests.sh -R 'PeTagHelperTest.PathOutsideAscii$'
  script_unset=()
  wait_for_end
  [ "$code" = 0 ] || fail "ended with $code:" "$(tail -30 "$work/$mark.log")"
  expect_nothing_left "$mark"
}

# A build tree on a file system too small for the build, and one too small
# for a run's copy of the Wine prefix beside a built tree: one line says what
# is needed, and nothing is built or copied.
check_too_little_free_space() {
  local step fake unshare=(unshare -m)
  [ "$(id -u)" = 0 ] || unshare=(unshare -r -m)
  for step in build run; do
    fake=$work/small_$step
    mkdir -p "$fake"
    "${unshare[@]}" env -u STOVREL_RUNS -u STOVREL_NETNS \
      "STOVREL_SCRIPTS_TEST=$mark" BUILD_DIR="$fake" bash -c '
        set -e
        mount -t tmpfs -o size=40m tmpfs "$1"
        code=0
        if [ "$3" = build ]; then
          bash "$2/tools/build.sh" || code=$?
        else
          mkdir -p "$1/wineprefix"
          head -c $((24 * 1024 * 1024)) /dev/zero >"$1/wineprefix/system.reg"
          : >"$1/CTestTestfile.cmake"
          printf "#!/bin/sh\nexit 0\n" >"$1/wine_run.sh"
          chmod +x "$1/wine_run.sh"
          bash "$2/tools/run_whole_programs.sh" 1 || code=$?
        fi
        echo "exit $code"
        ls "$1" | grep -E "^(run\.|CMake)" && echo "a run or build is left" || true
      ' _ "$fake" "$root" "$step" >"$work/$mark.log" 2>&1 || true
    local log
    log=$(<"$work/$mark.log")
    grep -q '^exit [1-9]' <<<"$log" || fail "$step: it did not fail: $log"
    [ "$(grep -c 'Not enough free space' <<<"$log")" = 1 ] ||
      fail "$step: no one line about the space needed: $log"
    [ "$(wc -l <<<"$log")" = 2 ] || fail "$step: more than that line: $log"
    grep -q 'is left' <<<"$log" && fail "$step: something is left: $log"
  done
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

script_env=() script_unset=() script_through=() user_build=
declare -A tmp_of=()
for check in $(declare -F | awk '$3 ~ /^check_/ { print $3 }'); do
  grep -qE -- "$filter" <<<"$check" || continue
  mark=$mark_prefix-$check
  failures=() info=
  ended_run_folders >"$work/folders_before"
  start=$SECONDS
  "$check"
  if [ ${#failures[@]} -eq 0 ]; then
    echo "passed ${check#check_} ($((SECONDS - start)) s)$info"
    passed=$((passed + 1))
  else
    echo "FAILED ${check#check_} ($((SECONDS - start)) s)"
    printf '  %s\n' "${failures[@]}"
    failed=$((failed + 1))
  fi
done
echo "scripts: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
