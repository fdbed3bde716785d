#!/usr/bin/env bash
# Launch benchmark (not a test): how long the launcher takes from its own start
# to the application's start, against a program that only calls CreateProcess
# on the same application; plus the launcher's size and the DLLs it imports.
#
# All run from one installation folder, interleaved, under one Wine server:
#   launcher:  stovrel_launcher.exe (tagged), launcher_config.json
#              {"app_name":"app","cur_path":"1.0.0"}, 1.0.0\app.exe
#   baseline:  bench_create_process.exe 1.0.0\app.exe
#   and, to show what part of the difference is only the loading of the two
#   system DLLs that the launcher needs beyond the baseline, the same
#   baseline importing shell32 and user32.
# The application records the performance counter as its first act; the
# driver reads the counter just before it starts the launcher or the
# baseline. Each round runs all three in rotating order; medians over the
# rounds are compared.
#
# Usage: tools/bench_launch.sh [rounds]   (default 30; BUILD_DIR as for the tests)
set -eu
rounds=${1:-30}
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$root/build}
BUILD_DIR=$build "$root/tools/build.sh" >/dev/null
bin=$build/bin
export WINEPREFIX=$build/wineprefix

work=$(mktemp -d /tmp/stovrel_bench.XXXXXX)
trap 'wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir -p "$work/1.0.0"
cp "$bin/bench_app.exe" "$work/1.0.0/app.exe"
cp "$bin/bench_create_process.exe" "$bin/bench_create_process_imports.exe" "$work/"
printf '{"app_name":"app","cur_path":"1.0.0"}' >"$work/launcher_config.json"
# A tagged launcher, as installed, with every key of the launch constants:
# prefix, JSON, NUL, then the little-endian length of all of it including
# the length field.
python3 - "$bin/stovrel_launcher.exe" "$work/stovrel_launcher.exe" <<'PY'
import json, struct, sys
tag = {"app_id": 1, "aumid": "Stovrel.App", "report_crash": False,
       "reg_uninst_rootkey": 0, "reg_uninst_subkey": "Software\\Stovrel",
       "crash_reporter_app_id": 1, "crash_reporter_app_name": "stovrel",
       "oversea": False, "download_page": "https://example.invalid/download",
       "msg_title": "Error", "msg_btn_ok": "Ok", "msg_btn_cancel": "Cancel",
       "msg_error_hint": "Error: ", "msg_download_hint": ""}
body = b'Korvander-PE-Tag=' + json.dumps(tag).encode() + b'\0'
data = open(sys.argv[1], 'rb').read()
open(sys.argv[2], 'wb').write(data + body + struct.pack('<I', len(body) + 4))
PY

wineserver -p
"$build/wine_run.sh" cmd /c exit </dev/null >/dev/null 2>&1
win() { winepath -w "$1" 2>/dev/null; }
"$build/wine_run.sh" "$bin/bench_launch_driver.exe" "$rounds" \
  "$(win "$work/1.0.0/app.exe")" \
  "$(win "$work/stovrel_launcher.exe")" \
  "$(win "$work/bench_create_process.exe")" \
  "$(win "$work/bench_create_process_imports.exe")" 2>/dev/null || {
  echo "The benchmark did not complete (does the launcher start the application yet?)"
  exit 1
}

size=$(stat -c %s "$bin/stovrel_launcher.exe")
echo
echo "stovrel_launcher.exe: $size bytes ($(awk -v s="$size" 'BEGIN{printf "%.1f", s/1024}') KiB; limit 1048576)"
echo "Imported DLLs:"
x86_64-w64-mingw32-objdump -p "$bin/stovrel_launcher.exe" | grep 'DLL Name' | sed 's/^[[:space:]]*/  /'
