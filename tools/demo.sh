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
# file instead. The launcher is a build whose event hosts are "localhost": a
# local HTTPS stand-in of the event-collection service receives each run's
# launch-complete event, and the demo prints it. Like the tests, the demo
# runs in a network namespace of its own (port 443 is its own) with a Wine
# prefix and server of its own. The installation is in a temporary folder
# (in TMPDIR) that goes when the demo ends.
. "$(dirname "${BASH_SOURCE[0]}")/preamble.sh"
. "$root/tools/run_env.sh"
stovrel_run bash "$root/tools/install_deps.sh"
stovrel_enter_netns "$@"
stovrel_run_start
BUILD_DIR=$build stovrel_run bash "$root/tools/build.sh"
bin=$build/bin
stovrel_wine_session

demo=$(stovrel_temp_dir stovrel_demo)
version=$demo/versions/1.2.0
mkdir -p "$version/tray"
cp "$bin/testapp.exe" "$version/stovrel_app.exe"
cp "$bin/testapp.exe" "$version/tray/stovrel_app_tray.exe"
printf '{"app_name": "stovrel_app", "mid_path": "versions", "cur_path": "1.2.0"}\n' \
  >"$demo/launcher_config.json"
cat >"$demo/tag.json" <<'JSON'
{"app_id": 1, "aumid": "Stovrel.Demo", "report_crash": false,
 "reg_uninst_rootkey": 0, "reg_uninst_subkey": "Software\\Stovrel",
 "crash_reporter_app_id": 1, "crash_reporter_app_name": "stovrel",
 "oversea": false, "download_page": "https://example.invalid/download",
 "msg_title": "Stovrel", "msg_btn_ok": "Download", "msg_btn_cancel": "Close",
 "msg_error_hint": "Stovrel could not start: ",
 "msg_download_hint": "Download it again?"}
JSON
# Wine sees the host's files under drive Z:.
winpath() { printf 'Z:%s' "${1//\//\\}"; }
stovrel_run "$build/wine_run.sh" "$bin/stamp_tag.exe" "$(winpath "$bin/stovrel_launcher_loopback.exe")" \
  "$(winpath "$demo/stovrel_launcher.exe")" "$(winpath "$demo/tag.json")"
rm "$demo/tag.json"

# Runs the launcher with the given arguments while the event server listens.
run_launcher() {
  stovrel_run "$build/wine_run.sh" "$bin/demo_event_host.exe" \
    "$(winpath "$demo/stovrel_launcher.exe")" "$@" 2>/dev/null
}

# Waits for the test application's record of its run, then prints it.
show_record() {
  local record=$1
  for _ in $(seq 100); do
    grep -q '^cwd=' "$record" 2>/dev/null && break
    sleep 0.1
  done
  if [ -f "$record" ]; then
    sed 's/^cmd=/  command line: /; s/^cwd=/  working dir:  /' "$record"
  else
    echo "  (the application did not run)"
  fi
}

echo "Demo installation: $demo (removed when the demo ends)"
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
