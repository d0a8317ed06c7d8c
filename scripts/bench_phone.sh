#!/usr/bin/env bash
# Real play on the screens children play on (real_play_bench's table of screens): the frame-time
# benchmark on two cores, as a phone may leave the game, then on the whole machine.
# Usage: scripts/bench_phone.sh [BUILD_DIR] [benchmark options, e.g. --benchmark_filter=1440x3200]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
shift || true
bench="$build/tests/real_play_bench"
if [ ! -x "$bench" ]; then
  echo "bench_phone: no $bench (configure with -DWG_BENCHMARKS=ON and build real_play_bench)" >&2
  exit 2
fi
echo "== two cores (taskset -c 0,1)"
taskset -c 0,1 "$bench" "$@"
echo
echo "== the whole machine ($(nproc) processors)"
"$bench" "$@"
