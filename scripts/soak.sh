#!/usr/bin/env bash
# The monkey over every scene class the game registers, across seeds, in the normal and the
# sanitized build, every level open. Usage: scripts/soak.sh [EVENTS] [SEEDS] [BUILDS]
#   EVENTS  events per run, one run per scene class and seed (default 10000)
#   SEEDS   how many seeds, 1 to SEEDS (default 3)
#   BUILDS  "build build-asan" (default) or either one
# Prints a summary line per build and seed and a total; a failed run prints its replay script.
# JOBS (default 4) runs go at once. Exit status 1 when any run failed.
set -euo pipefail
cd "$(dirname "$0")/.."
events=${1:-10000}
seeds=${2:-3}
builds=${3:-"build build-asan"}
jobs=${JOBS:-4}
prepare="$PWD/tests/runner/every_level_open.wgs"
# In memory when the machine has a RAM disk: on a busy disk one fsync of a save can take longer than
# the monkey's one second for a frame, which says nothing about the game (scripts/kill9.sh is the
# harness for the disk).
base=${TMPDIR:-/tmp}
[ -d /dev/shm ] && [ -w /dev/shm ] && base=/dev/shm
out=$(mktemp -d "$base/wg-soak-XXXXXX")

export LSAN_OPTIONS=suppressions="$PWD/tests/lsan.supp"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

failed=0
total_events=0
for b in $builds; do
  case $b in
    build) [ -x build/whirligo ] || ./scripts/build.sh build -DCMAKE_BUILD_TYPE=RelWithDebInfo ;;
    build-asan) [ -x build-asan/whirligo ] ||
      ./scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=Debug -DWG_SANITIZE=ON -DWG_BENCHMARKS=OFF ;;
    *) echo "soak: unknown build $b" >&2; exit 2 ;;
  esac
  export WG_ASSETS="$PWD/$b/assets"
  mapfile -t classes < <("./$b/whirligo" --list-scenes)
  all_reached=""
  for seed in $(seq 1 "$seeds"); do
    started=$(date +%s.%N)
    printf '%s\n' "${classes[@]}" | xargs -P "$jobs" -I{} sh -c \
      '"$1" --headless --monkey "$2" --seed "$3" --prepare "$4" --start "$5" --data "$6/data" \
         >"$6/$7-$3-$5.out" 2>"$6/$7-$3-$5.err"; echo $? >"$6/$7-$3-$5.code"' \
      _ "./$b/whirligo" "$events" "$seed" "$prepare" {} "$out" "$b" || true
    took=$(awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { print b - a }')
    runs=0 made=0 bad=0 reached=""
    for c in "${classes[@]}"; do
      f="$out/$b-$seed-$c"
      runs=$((runs + 1))
      n=$(sed -n 's/^monkey: \([0-9]*\) events, .*/\1/p' "$f.out" | head -1)
      made=$((made + ${n:-0}))
      reached+=$(sed -n 's/^monkey: scene \([^:]*\):.*/\1/p' "$f.out")$'\n'
      if [ "$(cat "$f.code")" != 0 ]; then
        bad=$((bad + 1))
        echo "soak: $b seed $seed from $c: $(grep -h 'FAILED' "$f.out" "$f.err" | head -1)"
      fi
    done
    all_reached+="$reached"
    n_reached=$(printf '%s' "$reached" | sort -u | grep -c . || true)
    printf 'soak: %s seed %d: %d runs, %d events, %d failures, %d of %d scenes reached, %.0f events per second\n' \
      "$b" "$seed" "$runs" "$made" "$bad" "$n_reached" "${#classes[@]}" "$(awk -v m="$made" -v t="$took" 'BEGIN { print (t > 0 ? m / t : 0) }')"
    total_events=$((total_events + made))
    [ "$bad" -eq 0 ] || failed=1
  done
  missing=$(comm -23 <(printf '%s\n' "${classes[@]}" | sort -u) <(printf '%s' "$all_reached" | sort -u | grep .))
  echo "soak: $b: scenes never reached: ${missing:-none}"
done
echo "soak: $total_events events in all, $([ $failed = 0 ] && echo 'no failures' || echo 'FAILURES above'); outputs in $out"
[ $failed = 0 ] && rm -rf "$out/data"
exit $failed
