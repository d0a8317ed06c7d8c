#!/usr/bin/env bash
# The saved state against kill -9, a full disk and a read-only folder.
# Usage: scripts/kill9.sh [ROUNDS] [SECONDS] [BUILD_DIR]   (defaults: 100 rounds, at most 300 s, build)
#
# Each round starts the game headless on the same data folder with a script that keeps storing
# and flushing keys (a `dump` after each `store` marks that its flush completed) between scene
# starts, taps and drags, kills it with SIGKILL at a random moment, and then checks on the next
# start that every marked key reads back and that no healthy file was set aside. Then the same
# with the file size limited (a full disk: writes fail) and with a folder that cannot be written.
# Exit status 1 when a completed save was lost or a healthy file set aside.
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-100}
limit=${2:-300}
build=${3:-build}
[ -x "$build/whirligo" ] || ./scripts/build.sh "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
build=$(cd "$build" && pwd)
game="$build/whirligo"
export WG_ASSETS="$build/assets"
work=$(mktemp -d "${TMPDIR:-/tmp}/wg-kill9-XXXXXX")
data="$work/data"
mkdir -p "$data" "$work/marks"
mapfile -t classes < <("$game" --list-scenes)
lost=0
aside=0
checked=0

# The writer's script for one round: keys `kill_R_I`, each followed by its mark.
writer() {
  local r=$1 n=$2 marks=${3:-yes} i
  for i in $(seq 1 40); do
    echo "store kill_${r}_$i int $i"
    [ "$marks" = no ] || echo "dump marks/$r-$i.json"
    if [ $((i % 8)) = 0 ]; then
      echo "start ${classes[$(((n + i) % ${#classes[@]}))]}"
      echo "wait 1.2"
      echo "tap 320 568"
      echo "drag 330 275 517 677 0.3"
      echo "wait 0.2"
    fi
  done
}

# Every marked key must read back; nothing may be set aside.
check() {
  local what=$1 script="$work/check.wgs" f key
  : >"$script"
  for f in "$work"/marks/*.json; do
    [ -e "$f" ] || continue
    key=$(basename "$f" .json)
    echo "expect key kill_${key%-*}_${key#*-} ${key#*-}" >>"$script"
    checked=$((checked + 1))
  done
  if ! (cd "$work" && "$game" --headless --data "$data" --script "$script" >"$work/check.out" 2>&1); then
    lost=$((lost + 1))
    echo "kill9: $what: a completed save was lost: $(grep -m1 'expect key' "$work/check.out" || tail -1 "$work/check.out")"
  fi
  if compgen -G "$data/*.damaged*" >/dev/null; then
    aside=$((aside + 1))
    echo "kill9: $what: a healthy file was set aside: $(ls "$data" | grep damaged | tr '\n' ' ')"
    mkdir -p "$work/aside"
    mv "$data"/*.damaged* "$work/aside/"
  fi
}

started=$SECONDS
done_rounds=0
for r in $(seq 1 "$rounds"); do
  [ $((SECONDS - started)) -lt "$limit" ] || break
  writer "$r" "$r" >"$work/round.wgs"
  (cd "$work" && exec "$game" --headless --data "$data" --script "$work/round.wgs" >/dev/null 2>&1) &
  pid=$!
  # Somewhere between start-up and the end of the round's writes.
  sleep "0.$(printf '%03d' $((RANDOM % 600 + 20)))"
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  check "round $r"
  done_rounds=$r
done
echo "kill9: $done_rounds rounds killed with SIGKILL, $(ls "$work/marks" | wc -l) completed saves (read back $checked times), $lost rounds lost a save, $aside set a file aside"

# A full disk: the file size limit (just above the file's size now, the signal ignored) makes the
# writes that would grow it fail with EFBIG. The game must run on, keep the file and lose nothing
# that was saved before.
full_warnings=0
for r in $(seq 1 5); do
  writer "full$r" "$r" no >"$work/round.wgs"
  size_kb=$(( $(stat -c %s "$data/saved_state.sqlite") / 1024 + r - 1 ))
  code=0
  (cd "$work" && trap '' XFSZ && ulimit -f "$size_kb" && exec "$game" --headless --data "$data" \
    --script "$work/round.wgs" >"$work/full.out" 2>&1) || code=$?
  if [ "$code" -gt 2 ]; then
    lost=$((lost + 1))
    echo "kill9: full disk $r: the game ended with status $code: $(tail -2 "$work/full.out")"
  fi
  full_warnings=$((full_warnings + $(grep -c 'could not be written' "$work/full.out" || true)))
  check "full disk $r"
done
echo "kill9: full disk: 5 runs, $full_warnings warnings that a save could not be written, no crash"

# A folder that cannot be written (as an unprivileged user when run as root, who may write anywhere).
ro="$work/readonly"
cp -r "$data" "$ro"
rm -f "$ro"/*-journal
chmod -R a+rX "$work"
chmod a-w "$ro" "$ro"/*
as=()
if [ "$(id -u)" = 0 ]; then as=(setpriv --reuid=65534 --regid=65534 --clear-groups); fi
before=$(md5sum "$ro/saved_state.sqlite")
: >"$work/ro.wgs"
# A glob, not ls | head: head leaving early would end ls with SIGPIPE, and pipefail the script.
marks=("$work"/marks/*.json)
mark=""
[ -e "${marks[0]}" ] && mark=$(basename "${marks[0]}" .json)
# A key saved before must still read; the script's own store then fails (status 2).
[ -z "$mark" ] || echo "expect key kill_${mark%-*}_${mark#*-} ${mark#*-}" >>"$work/ro.wgs"
echo "store kill_ro int 1" >>"$work/ro.wgs"
ro_code=0
(cd /tmp && "${as[@]}" "$game" --headless --data "$ro" --script "$work/ro.wgs" >"$work/ro.out" 2>&1) || ro_code=$?
after=$(md5sum "$ro/saved_state.sqlite")
if [ "$ro_code" != 2 ] || [ "$before" != "$after" ] || compgen -G "$ro/*.damaged*" >/dev/null ||
  ! grep -q 'cannot be written' "$work/ro.out"; then
  lost=$((lost + 1))
  echo "kill9: read-only folder: a saved key was lost, the file changed or was set aside, or no warning was given (exit $ro_code)"
else
  echo "kill9: read-only folder: saved keys read, the file untouched, one warning; the script's own store fails as it should"
fi

if [ $lost = 0 ] && [ $aside = 0 ]; then
  echo "kill9: passed"
  rm -rf "$work"
  exit 0
fi
echo "kill9: FAILED; the folders are kept in $work"
exit 1
