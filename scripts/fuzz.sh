#!/usr/bin/env bash
# Runs every libFuzzer target (all at once) for a while from its seed corpus. Usage: scripts/fuzz.sh [SECONDS] [TARGET...]
# Builds build-fuzz with clang (-DWG_FUZZ=ON). New inputs that the fuzzer finds go to
# build-fuzz/corpus/<target> (the kept corpus is only read); a crashing input is copied to
# tests/fuzz/found/<target>/ so that the normal test run replays it from then on.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(png plist script wav store ads)
./scripts/setup.sh fuzz
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 6 ] && jobs=6
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWG_FUZZ=ON -DWG_BENCHMARKS=OFF >/dev/null
cmake --build build-fuzz -j"$jobs" --target $(printf 'fuzz_%s ' "${targets[@]}")
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions="$PWD/tests/lsan.supp"
# Every target at once, each for the given time.
for t in "${targets[@]}"; do
  mkdir -p "build-fuzz/corpus/$t" "build-fuzz/crashes/$t"
  ( "./build-fuzz/tests/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
      -artifact_prefix="build-fuzz/crashes/$t/" -print_final_stats=1 "build-fuzz/corpus/$t" "tests/fuzz/corpus/$t" \
      >"build-fuzz/fuzz-$t.log" 2>&1; echo $? >"build-fuzz/fuzz-$t.code" ) &
done
wait
failed=0
for t in "${targets[@]}"; do
  log="build-fuzz/fuzz-$t.log"
  crashes="build-fuzz/crashes/$t"
  code=$(cat "build-fuzz/fuzz-$t.code")
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo 0)
  found=$(find "$crashes" -type f | wc -l)
  if [ "$code" -ne 0 ] || [ "$found" -gt 0 ]; then
    failed=1
    mkdir -p "tests/fuzz/found/$t"
    find "$crashes" -type f -exec cp {} "tests/fuzz/found/$t/" \;
    echo "fuzz: $t: FAILED after ${runs} executions; inputs copied to tests/fuzz/found/$t (log: $log)"
  else
    echo "fuzz: $t: ${runs} executions in ${seconds} s, 0 findings"
  fi
done
exit $failed
