#!/usr/bin/env bash
# Launch benchmark (not a test): how long after its own start the launcher
# has the application running, against the least a launcher can do, and how
# much memory it takes; plus the launcher's size and the DLLs it imports.
#
# Four programs, each starting the same application, in interleaved rounds
# under one Wine server (tools/bench/bench_launch_driver.cc does the timing):
#   bare      a minimal C GUI program (no C runtime) that only calls
#             CreateProcessW on the application
#   floor     bare plus the two shell32 calls every launcher run makes first:
#             CommandLineToArgvW and SetCurrentProcessExplicitAppUserModelID
#   launcher  stovrel_launcher.exe as installed: tagged, beside
#             launcher_config.json {"app_name":"app","cur_path":"1.0.0"},
#             with the application's uninstall key in the registry; once with
#             crash reporting off and once on
# The application (1.0.0\app.exe) is a minimal C GUI program that reads the
# performance counter as its first act. A start is timed from just before the
# driver creates the program's process to that first act.
#
# The launcher's event: by default the launcher is the build that posts to
# localhost and a local HTTPS stand-in of the event-collection service
# answers, so each run makes a real HTTPS post; with BENCH_EVENT_SERVER=0 the
# launcher is the build that posts to 127.0.0.2, where nothing listens (the
# post fails at once, so the TLS stack is never loaded), and the output says
# so. Like the tests, the benchmark runs in a network namespace of its own
# (port 443 is its own) with a Wine prefix and server of its own.
#
# Every start under Wine is a run of request-answer trips between the
# program and the Wine server, so on a machine whose idle CPUs wake slowly (a
# virtual machine, a shared one) the spread of starts across all CPUs is
# wide. BENCH_CPUS (a taskset list such as 2 or 2-3) runs the Wine server and
# every program on those CPUs only: the figures are steadier, and on one CPU
# whatever the launcher does after its start competes with the application's
# start in full.
#
# Usage: [BENCH_CPUS=<cpus>] [BENCH_EVENT_SERVER=0|1] tools/bench_launch.sh
#            [rounds] [memory rounds]
#        (defaults 30 and 5; at least 15 timed rounds and 1 memory round;
#        BUILD_DIR and STOVREL_JOBS as for the tests)
. "$(dirname "${BASH_SOURCE[0]}")/preamble.sh"
. "$root/tools/run_env.sh"
rounds=${1:-30}
memory_rounds=${2:-5}
case $rounds$memory_rounds in *[!0-9]*) rounds=0 ;; esac
if [ "$rounds" -lt 15 ] || [ "$memory_rounds" -lt 1 ]; then
  echo "usage: bench_launch.sh [rounds] [memory rounds]: at least 15 timed" \
    "rounds (the spread of single starts under Wine is wide) and 1 memory" \
    "round" >&2
  exit 2
fi
stovrel_run bash "$root/tools/install_deps.sh"
stovrel_enter_netns "$@"
stovrel_run_start
BUILD_DIR=$build stovrel_run bash "$root/tools/build.sh"
bin=$build/bin

event_server=${BENCH_EVENT_SERVER:-1}
if [ "$event_server" = 1 ]; then
  launcher_build=stovrel_launcher_loopback.exe
  server_flag=--event_server
  event_note="a real HTTPS post to a local event server"
else
  launcher_build=stovrel_launcher_quiet.exe
  server_flag=
  event_note="posted to 127.0.0.2, where nothing listens (no TLS)"
fi

work=$(stovrel_temp_dir stovrel_bench)
uninstall_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\StovrelBench'
mkdir -p "$work/1.0.0"
cp "$bin/bench_app.exe" "$work/1.0.0/app.exe"
cp "$bin/bench_bare.exe" "$bin/bench_floor.exe" "$work/"
printf '{"app_name":"app","cur_path":"1.0.0"}' >"$work/launcher_config.json"

# Counted before the script is held to BENCH_CPUS.
machine_cpus=$(nproc)
cpus="all $machine_cpus"
if [ -n "${BENCH_CPUS:-}" ]; then
  # From here on this script, the run's Wine server and every program.
  taskset -cp "$BENCH_CPUS" $$ >/dev/null
  cpus="$BENCH_CPUS (BENCH_CPUS)"
fi
stovrel_wine_session
win() { winepath -w "$1" 2>/dev/null; }

# Tagged copies, as installed, with every key of the launch constants.
for report_crash in false true; do
  name=stovrel_launcher.exe
  [ $report_crash = true ] && name=stovrel_launcher_crash.exe
  cat >"$work/tag.json" <<JSON
{"app_id": 1, "aumid": "Stovrel.App", "report_crash": $report_crash,
 "reg_uninst_rootkey": 0,
 "reg_uninst_subkey": "Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\StovrelBench",
 "crash_reporter_app_id": 1, "crash_reporter_app_name": "stovrel",
 "oversea": false, "download_page": "https://example.invalid/download",
 "msg_title": "Error", "msg_btn_ok": "Ok", "msg_btn_cancel": "Cancel",
 "msg_error_hint": "Error: ", "msg_download_hint": ""}
JSON
  stovrel_run "$build/wine_run.sh" "$bin/stamp_tag.exe" "$(win "$bin/$launcher_build")" \
    "$(win "$work/$name")" "$(win "$work/tag.json")"
done
rm "$work/tag.json"
stovrel_run "$build/wine_run.sh" reg add "$uninstall_key" /v DisplayVersion /t REG_SZ \
  /d 1.0.0 /f >/dev/null 2>&1

echo "Machine: $machine_cpus CPUs, the benchmark on CPUs $cpus;" \
  "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "Launcher build: $launcher_build; its event is $event_note."
echo
stovrel_run "$build/wine_run.sh" "$bin/bench_launch_driver.exe" $server_flag \
  "$rounds" "$memory_rounds" \
  "$(win "$work/1.0.0/app.exe")" \
  "$(win "$work/bench_bare.exe")" \
  "$(win "$work/bench_floor.exe")" \
  "$(win "$work/stovrel_launcher.exe")" \
  "$(win "$work/stovrel_launcher_crash.exe")" 2>/dev/null || {
  echo "The benchmark did not complete."
  exit 1
}
echo
echo "Load average after: $(cut -d' ' -f1-3 /proc/loadavg)"

# The shipping launcher: its size, and the DLLs it loads at start (import
# table) and on first use (delay-loaded), each checked against the system
# folder.
echo
stovrel_run "$build/wine_run.sh" "$bin/bench_launch_driver.exe" --imports \
  "$(win "$bin/stovrel_launcher.exe")" 2>/dev/null
