# Sourced, after tools/preamble.sh, by the scripts a user runs (tests,
# whole-program runs, demo, benchmark): what makes one run independent of the
# machine and of every other run on it, and what lets the next run remove
# what a killed one left.
#
#   stovrel_enter_netns "$@"   re-runs the calling script in a network
#                              namespace of its own (loopback and a stand-in
#                              adapter with an address and a default route),
#                              or says what it needs and exits
#   stovrel_run_start          first stops and removes what ended runs of the
#                              build left (stovrel_remove_ended_runs), then
#                              makes this run's folder, $build/run.XXXXXX,
#                              with its owner (this script)
#   stovrel_wine_session       a copy of the build's Wine prefix in the run's
#                              folder and a persistent Wine server on it, with
#                              Wine's background services started and one
#                              desktop process held for the whole run
#   stovrel_temp_dir NAME      a temporary folder NAME.XXXXXX in TMPDIR that
#                              goes with the run
#
# When the script ends, however it ends, the run's Wine server is stopped and
# its folder and temporary folders are removed. A run that could not clean up
# (SIGKILL) leaves its folder with its owner in it: the next run of the build
# finds the owner gone, stops the Wine server on that folder's prefix and
# every process that carries the dead run in STOVREL_RUNS (which also ends
# its network namespace, held only by its processes), and removes the folder
# and its temporary folders. A script that stops at Ctrl-C or SIGTERM does
# the same for the runs inside it that were stopped before they had cleaned
# up.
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

# Stops the Wine server of the prefix $1 and every process of the run $2 (a
# token of tools/preamble.sh; none when empty).
stovrel_stop_wine_run() {
  [ ! -d "$1" ] || WINEPREFIX=$1 wineserver -k >/dev/null 2>&1 || true
  [ -z "$2" ] || stovrel_stop_run "$2" || true
}

# Stops what the run of the folder $1 left (its Wine server first) and
# removes the folder, its temporary folders, and Wine's folder for the server
# of its prefix (named by the prefix's device and inode), which Wine leaves.
stovrel_remove_run() {
  local folder=$1 owner= prefix=$1/wineprefix server=
  [ -f "$folder/owner" ] && owner=$(<"$folder/owner")
  if [ -d "$prefix" ]; then
    server=$(stat -c '%d %i' "$prefix")
    printf -v server 'server-%x-%x' $server
  fi
  stovrel_stop_wine_run "$prefix" "$owner"
  [ ! -d "$prefix" ] || WINEPREFIX=$prefix wineserver -w 2>/dev/null || true
  if [ -f "$folder/temporary" ]; then
    local temporary
    while IFS= read -r temporary; do
      rm -rf "$temporary"
    done <"$folder/temporary"
  fi
  rm -rf "$folder"
  [ -z "$server" ] || rm -rf "$TMPDIR"/wine-*/"$server"
}

# Stops and removes what ended runs of the build left (see above).
stovrel_remove_ended_runs() {
  local folder owner
  for folder in "$build"/run.*; do
    [ -d "$folder" ] || continue
    if [ -f "$folder/owner" ]; then
      owner=$(<"$folder/owner")
      stovrel_run_alive "$owner" && continue
    elif [ -z "$(find "$folder" -maxdepth 0 -mmin +1)" ]; then
      continue # being made this moment
    fi
    echo "Removing what an ended run left: $folder"
    stovrel_remove_run "$folder"
  done
}

stovrel_run_start() {
  stovrel_remove_ended_runs
  # A run of a fresh clone starts before its first build has made $build.
  mkdir -p "$build"
  stovrel_run_dir=$(mktemp -d "$build/run.XXXXXX")
  echo "$stovrel_token" >"$stovrel_run_dir/owner"
}

stovrel_temp_dir() {
  local folder
  folder=$(mktemp -d "$TMPDIR/$1.XXXXXX")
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

# At Ctrl-C or SIGTERM the Wine servers of this run and of the runs inside it
# go first, each taking every Windows process of its run with it (a Wine
# program that outlives its server can hang until SIGKILL).
stovrel_before_stop() {
  local folder owner ours
  ours=" $(stovrel_pids_with "^STOVREL_RUNS=(.*,)?$stovrel_token(,.*)?\$" |
    tr '\n' ' ') "
  for folder in "$build"/run.*; do
    [ -f "$folder/owner" ] || continue
    owner=$(<"$folder/owner")
    if [ "$owner" = "$stovrel_token" ] || [[ $ours == *" ${owner%-*} "* ]]; then
      stovrel_stop_wine_run "$folder/wineprefix" ""
    fi
  done
}

# A run inside this script's that was stopped before it had cleaned up
# leaves its folder: removed here once everything has stopped.
stovrel_after_stop() {
  stovrel_remove_ended_runs
}

stovrel_at_exit() {
  [ -n "${stovrel_run_dir:-}" ] || return 0
  stovrel_remove_run "$stovrel_run_dir"
  stovrel_run_dir=
}
