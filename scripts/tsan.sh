#!/usr/bin/env bash
# Builds the engine's and the host's tests with ThreadSanitizer (into build-tsan) and runs them, so
# that a race between the main thread and the workers, the HTTP client, the picture decoding, the
# photo writer or the recorder fails the run. tests/tsan.supp holds the suppressions.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)

cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWG_TSAN=ON -DWG_BENCHMARKS=OFF >/dev/null
cmake --build build-tsan -j"$jobs" --target test_programs
TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp:second_deadlock_stack=1:history_size=4" \
  ctest --test-dir build-tsan --output-on-failure -j"$jobs"
echo "tsan: every engine and host test passed without a race"
