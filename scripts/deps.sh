#!/usr/bin/env bash
# Finds the Debian packages the project needs that are missing, and installs them when run as
# root; otherwise prints the one apt-get line to run and fails.
set -euo pipefail
pkgs=(cmake ninja-build g++ make libncurses-dev libgtest-dev libgmock-dev libbenchmark-dev tmux python3
      clang libclang-rt-14-dev clang-format
      libcairo2-dev libfontconfig-dev fonts-dejavu-core libcli11-dev nlohmann-json3-dev
      poppler-utils groff man-db strace dpkg-dev)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "Missing packages. Run:"
  echo "  sudo apt-get install -y ${missing[*]}"
  exit 1
fi
