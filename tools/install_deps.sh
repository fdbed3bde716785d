#!/usr/bin/env bash
# Installs what building and testing need on a Debian machine (as root), and
# does nothing when all of it is there already.
# Wine with its recommended packages: among them gnutls, which its TLS needs.
. "$(dirname "${BASH_SOURCE[0]}")/preamble.sh"
packages=(
  clang-format cmake make openssl python3 util-linux iproute2
  g++-mingw-w64-x86-64-posix mingw-w64-tools
  wine wine64
  nlohmann-json3-dev googletest
)
missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Abbrev}' "$package" 2>/dev/null) || true
  [ "${status:0:2}" = ii ] || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" != 0 ]; then
  echo "Missing packages: ${missing[*]}. Install them as root:" \
    "bash tools/install_deps.sh" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
stovrel_run apt-get update -qq
stovrel_run apt-get install -y -qq "${packages[@]}" >/dev/null
