# Sourced, after tools/preamble.sh, by the scripts a user runs (tests,
# whole-program runs, demo, benchmark): what makes one run independent of the
# machine and of every other run on it, and what lets the next run remove
# what a killed one left.
#
#   stovrel_enter_netns "$@"   first stops and removes what ended runs of the
#                              build left (stovrel_remove_ended_runs), then
#                              re-runs the calling script in a network
#                              namespace of its own (loopback and a stand-in
#                              adapter with an address and a default route),
#                              or says what it needs and exits
#   stovrel_run_start          makes this run's folder, $build/run.XXXXXX,
#                              with its owner (this script and the runs around
#                              it), and a temporary folder in it that is
#                              TMPDIR for everything the run starts
#   stovrel_wine_session       a copy of the build's Wine prefix in the run's
#                              folder and a persistent Wine server on it, with
#                              Wine's background services started and one
#                              desktop process held for the whole run
#   stovrel_temp_dir NAME      a temporary folder NAME.XXXXXX in the user's
#                              TMPDIR that goes with the run
#
# When the script ends, however it ends, the run's processes are stopped and
# its folder and temporary folders are removed; what the run's programs left
# in TMPDIR (Wine's server folders, the compiler's files) is in its folder. A
# run that could not clean up (SIGKILL) leaves its folder with its owner in
# it: the next run of the build finds the owner gone, stops every process
# that carries the dead run in STOVREL_RUNS (its Wine server among them,
# which also ends its network namespace, held only by its processes), and
# removes the folder and its temporary folders. It does so before it enters
# its own namespace: from inside a user namespace (an ordinary user's run)
# the processes of another cannot be told apart. A script that stops at
# Ctrl-C or SIGTERM does the same for the runs inside it.
#
# Expects $root and $build from tools/preamble.sh.

# In the namespace port 443 is this run's own, the device-identity code finds
# a gateway adapter whatever the host's network is, and nothing a test starts
# can reach another machine. The stand-in adapter is one end of a veth pair
# (a dummy adapter is not in every kernel) on the documentation network
# 192.0.2.0/24; its gateway is never sent anything.
stovrel_enter_netns() {
  # Started from a script that is already in its run's namespace.
  if [ -n "${STOVREL_NETNS:-}" ] && [ "$STOVREL_NETNS" != "$$" ]; then
    return 0
  fi
  if [ "${STOVREL_NETNS:-}" = "$$" ]; then
    ip link set lo up &&
      ip link add stovrel0 type veth peer name stovrel1 &&
      ip link set stovrel1 up &&
      ip addr add 192.0.2.10/24 dev stovrel0 &&
      ip link set stovrel0 up &&
      ip route add default via 192.0.2.1 dev stovrel0 || {
      echo "could not set up the run's network (loopback and a veth adapter)" >&2
      exit 1
    }
    return 0
  fi
  stovrel_remove_ended_runs
  local unshare=(unshare -n)
  [ "$(id -u)" = 0 ] || unshare=(unshare -r -n)
  if ! command -v ip >/dev/null || ! "${unshare[@]}" true 2>/dev/null; then
    echo "This run needs a network namespace of its own: run it as root, or" \
      "as a user where unprivileged user namespaces are allowed (unshare -rn)," \
      "with iproute2 installed." >&2
    exit 1
  fi
  # The namespace's first process keeps the script's process id: exec.
  exec "${unshare[@]}" bash -c 'STOVREL_NETNS=$$ exec bash "$0" "$@"' \
    "$0" "$@"
}

# Stops what the run of the folder $1 left and removes the folder and its
# temporary folders.
stovrel_remove_run() {
  local folder=$1 owner
  owner=$(stovrel_run_owner "$folder")
  [ -z "$owner" ] || stovrel_stop_run "${owner##*,}" || true
  if [ -f "$folder/temporary" ]; then
    local temporary
    while IFS= read -r temporary; do
      rm -rf "$temporary"
    done <"$folder/temporary"
  fi
  # The owner goes last: a folder that could not be removed whole is found
  # again by the next run.
  find "$folder" -mindepth 1 -maxdepth 1 ! -name owner -exec rm -rf {} +
  rm -rf "$folder"
}

# The owner of the run folder $1: the runs it belongs to, the run's own
# last ("token,token"); empty when it has none (yet).
stovrel_run_owner() {
  [ ! -f "$1/owner" ] || cat "$1/owner"
}

# Whether the run of the folder $1 is still going.
stovrel_run_folder_alive() {
  local owner
  owner=$(stovrel_run_owner "$1")
  [ -n "$owner" ] && stovrel_run_alive "${owner##*,}"
}

# Stops and removes what ended runs of the build left (see above); with a
# token $1, only those of runs inside that run.
stovrel_remove_ended_runs() {
  local folder owner
  for folder in "$build"/run.*; do
    [ -d "$folder" ] || continue
    stovrel_run_folder_alive "$folder" && continue
    owner=$(stovrel_run_owner "$folder")
    if [ -n "$owner" ]; then
      [ -z "${1:-}" ] || [[ ,$owner, == *,"$1",* ]] || continue
    elif [ -n "${1:-}" ] || [ -z "$(find "$folder" -maxdepth 0 -mmin +1)" ]; then
      continue # being made this moment
    fi
    echo "Removing what an ended run left: $folder"
    stovrel_remove_run "$folder"
  done
}

# The user's TMPDIR, for the scripts' own temporary folders.
stovrel_user_tmpdir=$TMPDIR

stovrel_run_start() {
  # A run of a fresh clone starts before its first build has made $build.
  mkdir -p "$build"
  stovrel_run_dir=$(mktemp -d "$build/run.XXXXXX")
  # The owner first: a folder without one is left alone for a minute.
  echo "${STOVREL_ENCLOSING_RUNS:+$STOVREL_ENCLOSING_RUNS,}$STOVREL_RUNS" \
    >"$stovrel_run_dir/owner"
  mkdir "$stovrel_run_dir/tmp"
  export TMPDIR=$stovrel_run_dir/tmp
}

stovrel_temp_dir() {
  local folder
  folder=$(mktemp -d "$stovrel_user_tmpdir/$1.XXXXXX")
  echo "$folder" >>"$stovrel_run_dir/temporary"
  echo "$folder"
}

# Each run works on a copy of the build's prefix with a server of its own, so
# a demo during a test run, or two runs of one tree at once, never stop each
# other's Wine. The build's own prefix is only the template, and no run leaves
# a server on it. The copy is a full one (a clone where the file system can
# share blocks): a program under Wine may write any file of the prefix in
# place, which through a hard link would change the template and every other
# run's copy.
stovrel_wine_session() {
  local need free
  need=$(($(du -sk "$build/wineprefix" | cut -f1) / 1024 + 100))
  free=$(($(df -Pk "$stovrel_run_dir" | awk 'NR == 2 { print $4 }') / 1024))
  if [ "$free" -lt "$need" ]; then
    echo "Not enough free space: a run needs $need MB beside the build (in" \
      "$build) for its copy of the Wine prefix; $free MB are free." >&2
    exit 1
  fi
  stovrel_run cp -a --reflink=auto "$build/wineprefix" \
    "$stovrel_run_dir/wineprefix"
  export WINEPREFIX=$stovrel_run_dir/wineprefix
  wineserver -p {stovrel_stderr}>&-
  # Start Wine's background services now, away from the tests' output pipes:
  # a service that inherited such a pipe would keep its reader waiting for its
  # end.
  stovrel_run "$build/wine_run.sh" cmd /c exit </dev/null >/dev/null 2>&1 ||
    true
  stovrel_hold_desktop
}

# Wine's desktop process quits a second after the last other process leaves
# the desktop, and the next process that wants the desktop window starts a
# new one as its own child: inside a test's job object, where it stays, and
# the test's wait for its process tree lasts until it times out.
# desktop_holder.exe starts the desktop process here, outside every job, and
# stays on the desktop until the run's server is stopped.
stovrel_hold_desktop() {
  local out=$stovrel_run_dir/desktop_holder.out tries=0
  # Started from a subshell, so that it is no child of the script: a
  # script's own `wait` for its jobs would wait for it too. It ends with the
  # run's server.
  (
    "$build/wine_run.sh" "$build/bin/desktop_holder.exe" </dev/null >"$out" \
      2>/dev/null {stovrel_stderr}>&- &
  )
  # "ready" once the desktop window is there (bounded: 120 s).
  until grep -q '^ready' "$out" 2>/dev/null; do
    if [ $((tries += 1)) -gt 1200 ]; then
      echo "desktop_holder.exe did not start: Wine's desktop may come and go" >&2
      return 0
    fi
    sleep 0.1
  done
}

# A run inside this script's that was stopped with it leaves its folder:
# removed here once everything has stopped.
stovrel_after_stop() {
  stovrel_remove_ended_runs "$stovrel_token"
}

stovrel_at_exit() {
  [ -n "${stovrel_run_dir:-}" ] || return 0
  stovrel_remove_run "$stovrel_run_dir"
  stovrel_run_dir=
}
