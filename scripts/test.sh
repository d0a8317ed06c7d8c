#!/usr/bin/env bash
# Sets up the machine, builds the game and passes every test: once in a normal build, once with
# AddressSanitizer and UndefinedBehaviorSanitizer, then with ThreadSanitizer, and in the
# WebAssembly build under Node. Fails first on a source file out of format.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh
./scripts/check_format.sh
jobs=$(nproc 2>/dev/null || echo 2)

./scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo
ctest --test-dir build --output-on-failure -j"$jobs"

./scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DWG_SANITIZE=ON -DWG_BENCHMARKS=OFF
LSAN_OPTIONS=suppressions="$PWD/tests/lsan.supp" \
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j"$jobs"
./scripts/tsan.sh
./scripts/web.sh test || {
  echo "test: the WebAssembly build or its tests failed (scripts/web.sh test; why is above)" >&2
  exit 1
}
echo "test: every test passed, in the normal, the sanitized and the WebAssembly build"
