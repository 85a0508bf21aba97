#!/usr/bin/env bash
# Installs the Debian packages the build needs; does nothing when all of them are present.
set -euo pipefail

packages=(
  cmake ninja-build g++ clang libclang-rt-dev pkg-config python3
  libgtest-dev libgmock-dev libbenchmark-dev
  libcairo2-dev libplist-dev libplist-utils libpng-dev libssl-dev liburiparser-dev
  libcli11-dev nlohmann-json3-dev libfmt-dev
  libpango1.0-dev fonts-dejavu-core
  dpkg help2man zsh
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
