#!/usr/bin/env bash
# Play recorded in the real window under Xvfb replays headless: the play button, level 1 on the
# level list and a drag in level 1, with F12 marking moments. The replay of the whole recording must
# end on the window's scene, saved keys and sound log at the same frame, and each F12 dump must come
# back the same at its frame. A second recording is cut short by SIGKILL and must replay up to its
# last event, and one made from a prepared data folder replays from the saved state it tells. Links
# in the data folder under the marks' names are not written through.
# Skipped while Xvfb/xdotool/jq are missing.
# Usage: record_window_test.sh WHIRLIGO WORKDIR
set -u
prog=$1
work=$2
rm -rf "$work" && mkdir -p "$work"

. "$(dirname "$0")/xvfb.sh"
start_xvfb "record window test" "$work"

# The 640 x 1136 device fits the 1280-row screen unscaled: window pixel = (x, 1136 - y).
click() { xdotool mousemove --window "$wid" "$1" $((1136 - $2)) click 1; }
# What is compared: the same scene, saved keys and sounds at the same frame.
state() { jq -S -c '{scene, frame, store, effects: .audio.effects}' "$1"; }
# The scene of the newest F12 dump in the data folder.
marked_scene() {
  local last
  last=$(ls "$1"/frame-*.json 2>/dev/null | sort | tail -n1)
  [ -n "$last" ] && jq -r '.scene' "$last" 2>/dev/null
}
# Clicks X Y (a slow machine runs fewer frames than real time asks for) and presses F12 until the
# newest mark shows SCENE; about 15 s at most.
click_until() {
  local x=$1 y=$2 scene=$3 data=$4
  for _ in $(seq 20); do
    click "$x" "$y"
    sleep 0.4
    xdotool key --window "$wid" F12
    sleep 0.3
    [ "$(marked_scene "$data")" = "$scene" ] && return 0
  done
  echo "FAIL: $scene never showed; last mark: $(marked_scene "$data")"; exit 1
}
# record NAME: starts the game recording into NAME.wgs on the data folder NAME-data.
record() {
  "$prog" --window 640x1136 --data "$work/$1-data" --seed 7 --ads none --ad-server https://127.0.0.1:9 \
    --record "$work/$1.wgs" --dump-on-exit "$work/$1-window.json" >"$work/$1.log" 2>&1 &
  app=$!
  wid=$(find_window)
  if [ -z "$wid" ]; then echo "FAIL: no window appeared"; cat "$work/$1.log"; exit 1; fi
}
# replay NAME: the recording headless on an empty folder, run in NAME-replay where its marks land.
replay() {
  mkdir -p "$work/$1-replay"
  (cd "$work/$1-replay" && "$prog" --headless --ads none --data "$work/$1-replay/data" \
    --script "$work/$1.wgs" --dump-on-exit "$work/$1-replay.json") >"$work/$1-replay.log" 2>&1
  local rc=$?
  if [ "$rc" -ne 0 ]; then echo "FAIL: the replay of $1 exited with $rc"; cat "$work/$1-replay.log"; exit 1; fi
}
# same_marks NAME: every F12 dump of the window comes back the same in the replay.
same_marks() {
  local n=0 mark
  for mark in "$work/$1-data"/frame-*.json; do
    local replayed="$work/$1-replay/$(basename "$mark")"
    if [ ! -f "$replayed" ] || [ "$(state "$mark")" != "$(state "$replayed")" ]; then
      echo "FAIL: $1: the mark $(basename "$mark") differs in the replay:"
      state "$mark"; [ -f "$replayed" ] && state "$replayed"; exit 1
    fi
    n=$((n + 1))
  done
  [ "$n" -gt 0 ] || { echo "FAIL: $1: no F12 mark was written"; exit 1; }
  echo "$1: $n marks replayed the same"
}

# The whole play, closed normally.
record play
sleep 3
click_until 303 531 LevelScreen "$work/play-data"
click_until 150 783 Ball_Maker "$work/play-data"
xdotool mousemove --window "$wid" 200 500 mousedown 1
for x in 240 280 320 360 400; do xdotool mousemove --window "$wid" "$x" 560; sleep 0.05; done
xdotool mouseup 1
sleep 0.5
xdotool key --window "$wid" F12
sleep 0.5
kill -TERM "$app"
for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
wait "$app"; rc=$?
app=
if [ "$rc" -ne 0 ]; then echo "FAIL: the window exited with $rc"; cat "$work/play.log"; exit 1; fi
grep -q '^launch 640 1136 7$' "$work/play.wgs" || { echo "FAIL: no launch line:"; head "$work/play.wgs"; exit 1; }
grep -q '^# started from a fresh data folder' "$work/play.wgs" || { echo "FAIL: the start is not told"; exit 1; }
replay play
if [ "$(state "$work/play-window.json")" != "$(state "$work/play-replay.json")" ]; then
  echo "FAIL: the replay ends elsewhere:"; state "$work/play-window.json"; state "$work/play-replay.json"; exit 1
fi
same_marks play
echo "play replayed to $(jq -c '{scene, frame}' "$work/play-replay.json")"

# Cut short by SIGKILL after a mark and one more click: the script replays up to that click.
record killed
sleep 3
click_until 303 531 LevelScreen "$work/killed-data"
click 150 783
sleep 0.3
kill -KILL "$app"
wait "$app" 2>/dev/null
app=
tail -n1 "$work/killed.wgs" | grep -q '^wait ' || { echo "FAIL: the kill left no frame after the last event"; tail -n3 "$work/killed.wgs"; exit 1; }
replay killed
same_marks killed
tail -n2 "$work/killed.wgs" | head -n1 | grep -q '^up ' || { echo "FAIL: the last click is not in the recording"; tail -n5 "$work/killed.wgs"; exit 1; }

# From a prepared data folder (every level open): the recording says so, carries the saved state
# and replays from it on an empty folder.
printf 'store isGameLaunchFirstTime bool true\n' >"$work/open.wgs"
for n in $(seq 2 12); do echo "store Which_Phase_Done_$n int 1" >>"$work/open.wgs"; done
"$prog" --headless --data "$work/prepared-data" --script "$work/open.wgs" >"$work/open.log" 2>&1 ||
  { echo "FAIL: could not prepare the data folder"; cat "$work/open.log"; exit 1; }
record prepared
sleep 3
click_until 303 531 LevelScreen "$work/prepared-data"
kill -TERM "$app"
for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
wait "$app"; app=
grep -q "^# started from the saved state in $work/prepared-data" "$work/prepared.wgs" &&
  grep -q '^store Which_Phase_Done_12 int 1$' "$work/prepared.wgs" ||
  { echo "FAIL: the recording does not tell its saved state:"; head -n8 "$work/prepared.wgs"; exit 1; }
replay prepared
if [ "$(state "$work/prepared-window.json")" != "$(state "$work/prepared-replay.json")" ]; then
  echo "FAIL: the prepared replay ends elsewhere:"; state "$work/prepared-window.json"; state "$work/prepared-replay.json"; exit 1
fi
same_marks prepared

# Links placed in the data folder under every name a mark could take lead nowhere: F12 writes
# nothing through them and says why.
mkdir -p "$work/linked-data" "$work/linked-outside"
for n in $(seq 0 1500); do
  name=$(printf 'frame-%06d' "$n")
  ln -s "$work/linked-outside/$name.json" "$work/linked-data/$name.json"
  ln -s "$work/linked-outside/$name.png" "$work/linked-data/$name.png"
done
record linked
sleep 2
xdotool key --window "$wid" F12
sleep 1
kill -TERM "$app"
for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
wait "$app"; app=
[ -z "$(ls -A "$work/linked-outside")" ] ||
  { echo "FAIL: F12 wrote through a link:"; ls "$work/linked-outside"; exit 1; }
grep -q 'F12: .*leads through a symbolic link' "$work/linked.log" ||
  { echo "FAIL: F12 does not say why it wrote nothing:"; cat "$work/linked.log"; exit 1; }
echo "record window test passed"
