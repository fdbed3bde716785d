# Sourced by the test scripts: one persistent wine server for the build's
# prefix while the script runs, with Wine's background services started.
# Expects $build; exports WINEPREFIX.
export WINEPREFIX=$build/wineprefix
wineserver -p 2>/dev/null || true  # may be running already
trap 'wineserver -k 2>/dev/null || true' EXIT
# Start Wine's background services now, away from the tests' output pipes: a
# service that inherited such a pipe would keep its reader waiting for its
# end.
"$build/wine_run.sh" cmd /c exit </dev/null >/dev/null 2>&1 || true
