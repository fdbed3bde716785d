#!/usr/bin/env bash
# Makes the Wine prefix PREFIX trust the test event server's CA (a DER file)
# through trust_test_ca.exe, then stamps the prefix.
# Usage: trust_test_ca.sh PREFIX WINE_RUN TRUST_TEST_CA_EXE CA_DER
. "$(dirname "${BASH_SOURCE[0]}")/preamble.sh"
prefix=$1 wine_run=$2 tool=$3 der=$4
export WINEPREFIX=$prefix
stovrel_run "$wine_run" "$tool" "Z:${der//\//\\}"
# Written to the prefix's files before the stamp says it is done.
stovrel_run wineserver -w
touch "$prefix/.stovrel_test_ca"
