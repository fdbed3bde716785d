# Sourced first by every script of the tree: strict mode, the tree's folders,
# the number of jobs, the locale and temporary folder everything started here
# gets, and what Ctrl-C or SIGTERM does.
#
#   $root, $build    the repository and the build tree (BUILD_DIR, default
#                    build/ in the repository)
#   $jobs            STOVREL_JOBS (default: every CPU)
#   stovrel_run CMD  runs CMD as a child and waits for it, so that a signal to
#                    the script is handled at once rather than when CMD ends
#
# Every process a script starts, however far down and in whatever process
# group or session (Wine starts its programs and its server detached, and
# `timeout` gives its child a group of its own), inherits STOVREL_RUNS, the
# list of the runs it belongs to, one "pid-starttime" per script. At Ctrl-C
# or SIGTERM the script says in one line that it was interrupted, stops every
# process of its run (SIGTERM, then SIGKILL after 10 s) and ends with 130 or
# 143; when it ends otherwise it stops what is still left of its run. A
# script started by another one stays quiet: the outermost says it.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build}
# ip and other system tools live in sbin, which a user's PATH may lack.
PATH=$PATH:/usr/sbin:/sbin
jobs=${STOVREL_JOBS:-$(nproc)}
case $jobs in
  '' | *[!0-9]* | 0)
    echo "STOVREL_JOBS must be a whole number of at least 1, not '$jobs'" >&2
    exit 2
    ;;
esac
# Wine maps file names through the locale's character set: in the POSIX
# locale a folder name outside ASCII cannot be made. C.UTF-8 is part of the C
# library on Debian, with or without the locales package.
export LC_ALL=C.UTF-8 LANG=C.UTF-8
unset LANGUAGE
export TMPDIR=${TMPDIR:-/tmp}

# The start time of process $1 (clock ticks since boot): with the process id,
# names one process for good, since ids are used again.
stovrel_start_time() {
  local stat fields
  stat=$(<"/proc/$1/stat") || return 1
  read -ra fields <<<"${stat##*) }"
  echo "${fields[19]}"
}

stovrel_script=$(realpath --relative-to="$root" "$0")
stovrel_token=$$-$(stovrel_start_time $$)
case ,${STOVREL_RUNS:-}, in
  *,"$stovrel_token",*) ;; # the same script again (in its network namespace)
  *) export STOVREL_RUNS=${STOVREL_RUNS:+$STOVREL_RUNS,}$stovrel_token ;;
esac
stovrel_outermost=
[ "$STOVREL_RUNS" != "$stovrel_token" ] || stovrel_outermost=1

# Whether the run whose token is $1 ("pid-starttime") is still going.
stovrel_run_alive() {
  [ "$(stovrel_start_time "${1%-*}" 2>/dev/null)" = "${1#*-}" ]
}

# The ids of the processes but this shell whose environment has an entry
# that matches the extended regular expression $1 (the pipeline's own
# processes match too, and have ended once it returns).
stovrel_pids_with() {
  local pid pids
  pids=$({ grep -lzsE "$1" /proc/[0-9]*/environ || true; } |
    sed -n 's#^/proc/\([0-9]*\)/environ$#\1#p')
  for pid in $pids; do
    [ "$pid" != $$ ] && [ "$pid" != "$BASHPID" ] && [ -d "/proc/$pid" ] &&
      echo "$pid"
  done
  return 0
}

# Stops every process but this shell whose environment matches $1: SIGTERM
# once each, SIGKILL to what is left after 10 s.
stovrel_stop_pids_with() {
  local pid pids tries=0
  local -A sent=()
  while pids=$(stovrel_pids_with "$1") && [ -n "$pids" ]; do
    for pid in $pids; do
      if [ "$tries" -ge 100 ]; then
        kill -KILL "$pid" 2>/dev/null || true
      elif [ -z "${sent[$pid]:-}" ]; then
        kill -TERM "$pid" 2>/dev/null || true
        sent[$pid]=1
      fi
    done
    if [ "$tries" -ge 150 ]; then
      echo "$stovrel_script: processes $pids would not end" >&2
      return 1
    fi
    sleep 0.1
    tries=$((tries + 1))
  done
}

# Stops every process of the run whose token is $1.
stovrel_stop_run() {
  stovrel_stop_pids_with "^STOVREL_RUNS=(.*,)?$1(,.*)?\$"
}

# The script's standard error as it started: the line that says it was
# interrupted goes there even when the signal comes while a command's is
# redirected. Not for the script's children.
exec {stovrel_stderr}>&2

stovrel_run() {
  "$@" <&0 {stovrel_stderr}>&- &
  wait $!
}

# Run by a script's own signal handling before and after its processes are
# stopped (run_env.sh stops the run's Wine server before, and removes what
# runs inside this one left after).
stovrel_before_stop() { :; }
stovrel_after_stop() { :; }

# What the script starts while it cleans up is no part of its run (nor of
# any run around it): a run around this one that is being stopped too must
# not stop this script's clean-up.
stovrel_cleaning_up() {
  trap '' INT TERM
  export -n STOVREL_RUNS
}

stovrel_interrupted() {
  local signal=$1
  stovrel_cleaning_up
  if [ -n "$stovrel_outermost" ]; then
    echo "$stovrel_script: interrupted (SIG$signal), stopping everything it" \
      "started" >&"$stovrel_stderr"
  fi
  stovrel_before_stop || true
  stovrel_stop_run "$stovrel_token" || true
  stovrel_after_stop || true
  [ "$signal" = INT ] && exit 130
  exit 143
}
trap 'stovrel_interrupted INT' INT
trap 'stovrel_interrupted TERM' TERM

# The scripts' own clean-up, then whatever of the run is still going.
stovrel_at_exit() { :; }
stovrel_exit() {
  local status=$?
  stovrel_cleaning_up
  stovrel_at_exit || true
  stovrel_stop_run "$stovrel_token" || true
  exit "$status"
}
trap stovrel_exit EXIT
