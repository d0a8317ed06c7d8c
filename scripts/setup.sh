#!/usr/bin/env bash
# Installs the Debian packages the game and its tests build on, skipping what is present.
# Uses apt-get directly as root, sudo otherwise. Downloads nothing else.
# Usage: scripts/setup.sh [fuzz]
set -euo pipefail
PACKAGES=(
  build-essential cmake pkg-config clang-format
  libsdl2-dev libsdl2-mixer-dev libcairo2-dev libsqlite3-dev libpugixml-dev
  nlohmann-json3-dev libcurl4-openssl-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  openjdk-17-jdk-headless
  xvfb xauth xdotool jq
  python3 openssl
  chromium
)
# `setup.sh fuzz`: also the compiler and runtime of the libFuzzer build (scripts/fuzz.sh).
if [ "${1:-}" = fuzz ]; then PACKAGES+=(clang libclang-rt-14-dev); fi
missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
echo "setup: installing ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then SUDO=(); else SUDO=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -qq || echo "setup: apt-get update failed; trying with the current package lists" >&2
"${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
