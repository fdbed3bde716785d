#!/usr/bin/env bash
# Installs what building and testing need on a Debian machine (as root).
# Wine with its recommended packages: among them gnutls, which its TLS needs.
set -eu
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq \
  clang-format cmake make openssl python3 util-linux \
  g++-mingw-w64-x86-64-posix mingw-w64-tools \
  wine wine64 \
  nlohmann-json3-dev googletest >/dev/null
