# Sourced by the scripts a user runs (tests, whole-program runs, demo,
# benchmark): what makes one run independent of the machine and of every
# other run on it.
#
#   stovrel_enter_netns "$@"   re-runs the calling script in a network
#                              namespace of its own (loopback and a stand-in
#                              adapter with an address and a default route),
#                              or says what it needs and exits
#   stovrel_wine_session       a copy of the build's Wine prefix for this run
#                              and a persistent Wine server on it, with Wine's
#                              background services started
#   stovrel_wine_session_end   stops that server and removes the copy
#
# Expects $root and $build; sets $jobs from STOVREL_JOBS (default: every
# CPU).
# ip and other system tools live in sbin, which a user's PATH may lack.
PATH=$PATH:/usr/sbin:/sbin
jobs=${STOVREL_JOBS:-$(nproc)}
case $jobs in
  '' | *[!0-9]* | 0)
    echo "STOVREL_JOBS must be a whole number of at least 1, not '$jobs'" >&2
    exit 2
    ;;
esac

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

# Each run works on a copy of the build's prefix (made in well under a second)
# with a server of its own, so a demo during a test run, or two runs of one
# tree at once, never stop each other's Wine. The build's own prefix is only
# the template, and no run leaves a server on it.
stovrel_wine_session() {
  stovrel_session_dir=$(mktemp -d "$build/run.XXXXXX")
  cp -a "$build/wineprefix" "$stovrel_session_dir/wineprefix"
  export WINEPREFIX=$stovrel_session_dir/wineprefix
  wineserver -p
  # Start Wine's background services now, away from the tests' output pipes:
  # a service that inherited such a pipe would keep its reader waiting for its
  # end.
  "$build/wine_run.sh" cmd /c exit </dev/null >/dev/null 2>&1 || true
}

stovrel_wine_session_end() {
  [ -n "${stovrel_session_dir:-}" ] || return 0
  wineserver -k 2>/dev/null || true
  wineserver -w 2>/dev/null || true
  rm -rf "$stovrel_session_dir"
  stovrel_session_dir=
}
