#!/usr/bin/env bash
# Builds the programs, lays out a demo installation in a temporary folder and
# runs the launcher there under Wine, then shows what happened.
#
# The installation:
#   stovrel_launcher.exe            tagged with dialog texts and a download page
#   launcher_config.json            {"app_name": "stovrel_app", "mid_path": "versions", "cur_path": "1.2.0"}
#   versions\1.2.0\stovrel_app.exe               the test application (records
#   versions\1.2.0\tray\stovrel_app_tray.exe     its command line and folder)
# Run 1 is an ordinary start, run 2 an auto-run start (tray executable).
# The launcher's log lines also go to standard error; the demo shows the log
# file instead. The launcher is a build whose event hosts are "localhost":
# when the demo may listen on port 443 (as root), a local HTTPS stand-in of
# the event-collection service receives each run's launch-complete event and
# the demo prints it; otherwise the event finds nobody listening.
set -eu
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build}
BUILD_DIR=$build "$root/tools/build.sh" >/dev/null
bin=$build/bin
export WINEPREFIX=$build/wineprefix

demo=$(mktemp -d /tmp/stovrel_demo.XXXXXX)
version=$demo/versions/1.2.0
mkdir -p "$version/tray"
cp "$bin/testapp.exe" "$version/stovrel_app.exe"
cp "$bin/testapp.exe" "$version/tray/stovrel_app_tray.exe"
printf '{"app_name": "stovrel_app", "mid_path": "versions", "cur_path": "1.2.0"}\n' \
  >"$demo/launcher_config.json"
# The tag: prefix, JSON, a NUL, and the little-endian length of all of it
# including the four length bytes.
python3 - "$bin/stovrel_launcher_loopback.exe" "$demo/stovrel_launcher.exe" <<'PY'
import json, struct, sys
tag = {"app_id": 1, "aumid": "Stovrel.Demo", "report_crash": False,
       "reg_uninst_rootkey": 0, "reg_uninst_subkey": "Software\\Stovrel",
       "crash_reporter_app_id": 1, "crash_reporter_app_name": "stovrel",
       "oversea": False, "download_page": "https://example.invalid/download",
       "msg_title": "Stovrel", "msg_btn_ok": "Download", "msg_btn_cancel": "Close",
       "msg_error_hint": "Stovrel could not start: ",
       "msg_download_hint": "Download it again?"}
body = b'Korvander-PE-Tag=' + json.dumps(tag).encode() + b'\0'
data = open(sys.argv[1], 'rb').read()
open(sys.argv[2], 'wb').write(data + body + struct.pack('<I', len(body) + 4))
PY

wineserver -p 2>/dev/null || true
trap 'wineserver -k 2>/dev/null || true' EXIT
"$build/wine_run.sh" cmd /c exit </dev/null >/dev/null 2>&1 || true

# Runs the launcher with the given arguments, under the event server's host
# when port 443 is ours to take.
run_launcher() {
  if [ "$(id -u)" = 0 ]; then
    # Wine sees the host's files under drive Z:.
    "$build/wine_run.sh" "$bin/demo_event_host.exe" "Z:${demo//\//\\}\\stovrel_launcher.exe" "$@" 2>/dev/null
  else
    "$build/wine_run.sh" "$demo/stovrel_launcher.exe" "$@" 2>/dev/null && rc=0 || rc=$?
    echo "launcher exit code: $rc"
  fi
}

# Waits for the test application's record of its run, then prints it.
show_record() {
  local record=$1
  for _ in $(seq 100); do
    grep -q '^cwd:' "$record" 2>/dev/null && break
    sleep 0.1
  done
  if [ -f "$record" ]; then
    sed 's/^cmd:/  command line: /; s/^cwd:/  working dir:  /' "$record"
  else
    echo "  (the application did not run)"
  fi
}

echo "Demo installation: $demo"
echo
echo "== Run 1: stovrel_launcher.exe --enable_log --start_page=home \"demo argument\""
run_launcher --enable_log --start_page=home "demo argument"
echo "versions\\1.2.0\\stovrel_app.exe ran with:"
show_record "$version/stovrel_app.exe.record"

echo
echo "== Run 2: stovrel_launcher.exe --enable_log --start_type=autorun"
run_launcher --enable_log --start_type=autorun
echo "versions\\1.2.0\\tray\\stovrel_app_tray.exe ran with:"
show_record "$version/tray/stovrel_app_tray.exe.record"

echo
echo "--- stovrel_launcher.log ---"
cat "$demo/stovrel_launcher.log"
