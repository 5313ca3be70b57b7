#!/usr/bin/env bash
# Installs the Debian packages the build needs, when they are missing (as root, through apt-get):
# clang with its fuzzer runtime for the fuzz targets, clang-format for the formatting check.
set -euo pipefail
packages=(g++ cmake ninja-build libgmp-dev libgtest-dev libgmock-dev libbenchmark-dev binutils gzip
  clang libclang-rt-dev clang-format git)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then
    echo "missing packages and not root: install ${missing[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
