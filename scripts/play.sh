#!/usr/bin/env bash
# Sets up the machine, builds the game and starts it in a window. Without a display it runs the
# bundled demo script headless instead and says where its screenshots are.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec ./build/whirligo "$@"
fi
./build/whirligo "$@" || true
out="${PWD}/demo-shots"
# A fresh data folder each time, so the demo always starts from a first launch.
rm -rf "$out/data"
mkdir -p "$out"
cd "$out"
../build/whirligo --headless --data "$out/data" --script ../tests/demo/demo.wgs
echo "play: no display here, so the demo ran headless; its screenshots are in $out"
