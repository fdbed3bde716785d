#!/usr/bin/env bash
# Creates the private Wine prefix PREFIX (once) with the null graphics driver,
# so message boxes work headless. Usage: wine_prefix.sh PREFIX
. "$(dirname "${BASH_SOURCE[0]}")/preamble.sh"
prefix=$1
if [ -f "$prefix/.stovrel_ready" ]; then exit 0; fi
rm -rf "$prefix"
mkdir -p "$prefix"
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
stovrel_run wineboot -i >/dev/null 2>&1 || true
stovrel_run wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f \
  >/dev/null 2>&1
stovrel_run wineserver -w
touch "$prefix/.stovrel_ready"
