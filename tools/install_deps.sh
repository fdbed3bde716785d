#!/usr/bin/env bash
# Installs what building and testing need on a Debian machine (as root).
set -eu
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends \
  cmake make openssl python3 util-linux \
  g++-mingw-w64-x86-64-posix mingw-w64-tools \
  wine wine64 \
  nlohmann-json3-dev googletest >/dev/null
