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
# list of the runs it belongs to, one "pid-starttime" per script; a script
# that starts another as a run of its own (the scripts' test) passes its list
# on as STOVREL_ENCLOSING_RUNS. The outermost script's output, and that of
# everything it starts, goes through two relays (tools/output_relay.py). At
# Ctrl-C or SIGTERM the outermost script stops every process of its run where
# it stands (SIGSTOP: none starts another or prints more), silences the
# relays, says in one line that it was interrupted, then ends them all
# (SIGKILL; the build's make and CMake and apt get SIGTERM, to remove what they
# had half written), removes what its runs left and ends with 130 or 143;
# nothing is printed after that line. When it ends otherwise it stops what is
# still left of its run. A script started by another one stays quiet: the
# outermost says it and stops it.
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

# The ids of the processes but this shell whose environment
# has an entry that matches the extended regular expression $1 (the
# pipeline's own processes match too, and have ended once it returns). Run
# outside every user namespace but the machine's, or in the one of the
# processes sought: another user namespace cannot read their environment.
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

# Stops every process but this shell whose environment matches $1. First
# each is stopped where it stands (SIGSTOP), over again until no new one
# shows up, so that none starts another, prints anything more or notices
# the others going; then the command $2 runs, if given. Then each ends:
# make, CMake, apt and dpkg get SIGTERM (and SIGCONT), so that they remove
# the files they had half written; sed, the build's output filter, goes on
# until make is gone; everything else gets SIGKILL (Wine's own services
# ignore SIGTERM). What is still there after 10 s gets SIGKILL.
stovrel_stop_pids_with() {
  local pattern=$1 between=${2:-} pid pids comm new tries=0
  local -A frozen=()
  while :; do
    new=
    for pid in $(stovrel_pids_with "$pattern"); do
      [ -z "${frozen[$pid]:-}" ] || continue
      kill -STOP "$pid" 2>/dev/null || true
      frozen[$pid]=1 new=1
    done
    [ -n "$new" ] && [ $((tries += 1)) -lt 100 ] || break
  done
  [ -z "$between" ] || $between || true
  for pid in "${!frozen[@]}"; do
    comm=$(cat "/proc/$pid/comm" 2>/dev/null) || continue
    case $comm in
      make | gmake | cmake | apt | apt-get | dpkg | http | https)
        kill -TERM "$pid" 2>/dev/null || true ;;
      sed) ;;
      *) kill -KILL "$pid" 2>/dev/null || true ;;
    esac
    kill -CONT "$pid" 2>/dev/null || true
  done
  tries=0
  while pids=$(stovrel_pids_with "$pattern") && [ -n "$pids" ]; do
    if [ "$tries" -ge 100 ]; then
      kill -KILL $pids 2>/dev/null || true
    fi
    if [ "$tries" -ge 150 ]; then
      echo "$stovrel_script: processes $pids would not end" >&2
      return 1
    fi
    sleep 0.1
    tries=$((tries + 1))
  done
}

# Stops every process of the run whose token is $1, and of the runs started
# inside it as runs of their own; $2 as for stovrel_stop_pids_with.
stovrel_stop_run() {
  stovrel_stop_pids_with \
    "^STOVREL_(ENCLOSING_)?RUNS=(.*,)?$1(,.*)?\$" "${2:-}"
}

# The script's standard error as it started (for the outermost script: the
# terminal's, not its relay's): the line that says it was interrupted goes
# there even when the signal comes while a command's is redirected. Not for
# the script's children.
#
# The outermost script's relays: its standard output and error, and those of
# everything it starts, go through them, so that at Ctrl-C nothing more
# reaches the terminal once the script says it was interrupted. They belong
# to no run (a run's stop leaves them to carry what is left to the end) and
# are no children of the script (its `wait` would wait for them): each leaves
# the process substitution that starts it at once. A script that runs itself
# again in its network namespace keeps them (STOVREL_RELAYS: its token, its
# first standard error and the relays' two pipes).
if [ -n "$stovrel_outermost" ] &&
  [[ ${STOVREL_RELAYS:-} == "$stovrel_token:"* ]]; then
  IFS=: read -r _ stovrel_stderr stovrel_relay_pipes <<<"$STOVREL_RELAYS"
else
  exec {stovrel_stderr}>&2
  # The system's Python where there is one: a wrapper of another (pyenv's)
  # only makes the relays slower to start.
  stovrel_python=
  [ -z "$stovrel_outermost" ] ||
    stovrel_python=$(command -v /usr/bin/python3 python3 | head -n 1) || true
  if [ -n "$stovrel_python" ]; then
    stovrel_relay=(env -u STOVREL_RUNS -u STOVREL_ENCLOSING_RUNS
      "STOVREL_RELAY_OF=$stovrel_token" "$stovrel_python" -S
      "$root/tools/output_relay.py")
    exec > >(exec "${stovrel_relay[@]}")
    exec 2> >(exec "${stovrel_relay[@]}" >&2)
    stovrel_relay_pipes="$(readlink /proc/$$/fd/1) $(readlink /proc/$$/fd/2)"
    export STOVREL_RELAYS=$stovrel_token:$stovrel_stderr:$stovrel_relay_pipes
  fi
fi

# The ids of the relays that run.
stovrel_relays() {
  local relay
  for relay in $(stovrel_pids_with "^STOVREL_RELAY_OF=$stovrel_token\$"); do
    [ "$(cat "/proc/$relay/comm" 2>/dev/null || true)" != stovrel_relay ] ||
      echo "$relay"
  done
}

# They take a moment to start: until both read their pipes (at most 5 s),
# a script that ends or is stopped would not find them.
if [ -n "${stovrel_relay:-}" ]; then
  for _ in $(seq 500); do
    stovrel_found=" "
    for stovrel_pid in $(stovrel_relays); do
      stovrel_found+="$(readlink "/proc/$stovrel_pid/fd/0" 2>/dev/null || true) "
    done
    [[ $stovrel_found != *" ${stovrel_relay_pipes% *} "* ]] ||
      [[ $stovrel_found != *" ${stovrel_relay_pipes#* } "* ]] || break
    sleep 0.01
  done
  unset stovrel_found stovrel_pid
fi

# Silences the relays: what they have taken in is written or dropped, and
# nothing after it reaches the terminal. Each is done once its standard
# output is /dev/null; waited for at most 2 s.
stovrel_hush_relays() {
  local relays relay tries=0
  relays=$(stovrel_relays)
  for relay in $relays; do
    kill -USR1 "$relay" 2>/dev/null || true
  done
  for relay in $relays; do
    while [ -e "/proc/$relay/fd/1" ] &&
      [ "$(readlink "/proc/$relay/fd/1")" != /dev/null ] &&
      [ $((tries += 1)) -le 200 ]; do
      sleep 0.01
    done
  done
}

# At the end of the outermost script: its output ends, and it waits (at most
# 5 s) until the relays have written all of it and ended. Every descriptor of
# the script on a relay's pipe is closed: bash keeps one of its process
# substitutions open past the exec into the run's namespace.
stovrel_drain_relays() {
  local fd tries=0
  [ -n "${stovrel_relay_pipes:-}" ] || return 0
  for fd in /proc/$$/fd/*; do
    [[ " $stovrel_relay_pipes " == *" $(readlink "$fd" 2>/dev/null) "* ]] ||
      continue
    fd=${fd##*/}
    eval "exec $fd>&-"
  done
  while [ -n "$(stovrel_relays)" ] && [ $((tries += 1)) -le 500 ]; do
    sleep 0.01
  done
}

stovrel_run() {
  "$@" <&0 {stovrel_stderr}>&- &
  wait $!
}

# Run by a script's own signal handling after its processes are stopped
# (run_env.sh removes what runs inside this one left).
stovrel_after_stop() { :; }

# What the script starts while it cleans up is no part of its run (nor of
# any run around it): a run around this one that is being stopped too must
# not stop this script's clean-up.
stovrel_cleaning_up() {
  trap '' INT TERM
  export -n STOVREL_RUNS STOVREL_ENCLOSING_RUNS
}

stovrel_say_interrupted() {
  stovrel_hush_relays
  echo "$stovrel_script: interrupted (SIG$stovrel_signal), stopping everything" \
    "it started" >&"$stovrel_stderr"
}

stovrel_interrupted() {
  stovrel_signal=$1
  stovrel_cleaning_up
  # Bash's own notes on the children it loses go nowhere.
  exec 2>/dev/null
  if [ -n "$stovrel_outermost" ]; then
    stovrel_stop_run "$stovrel_token" stovrel_say_interrupted || true
  else
    stovrel_stop_run "$stovrel_token" || true
  fi
  stovrel_after_stop || true
  [ "$stovrel_signal" = INT ] && exit 130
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
  stovrel_drain_relays
  exit "$status"
}
trap stovrel_exit EXIT
