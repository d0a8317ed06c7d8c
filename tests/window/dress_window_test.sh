#!/usr/bin/env bash
# Level 10 in the real window under Xvfb, reached as a player would: with the levels before it open,
# the play button, the level list's button for level 10, then the cap's button in the category
# column and a cap in the list that comes in. The dump written on exit must show the dress-up scene
# wearing that cap. Skipped while Xvfb/xdotool/jq are missing.
# Usage: dress_window_test.sh WHIRLIGO WORKDIR
set -u
prog=$1
work=$2
rm -rf "$work" && mkdir -p "$work"
. "$(dirname "$0")/xvfb.sh"
start_xvfb "dress-up window test" "$work"

{
  echo "store isGameLaunchFirstTime bool true"
  for n in $(seq 2 10); do echo "store Which_Phase_Done_$n int 1"; done
} >"$work/seed.wgs"
if ! "$prog" --headless --data "$work/data" --script "$work/seed.wgs" >"$work/seed.log" 2>&1; then
  echo "FAIL: could not seed the saved state"; cat "$work/seed.log"; exit 1
fi

# The 640 x 1136 device fits the 1280-row screen unscaled: window pixel = (x, 1136 - y).
click() { xdotool mousemove --window "$wid" "$1" $((1136 - $2)) click 1; }

"$prog" --window 640x1136 --data "$work/data" --dump-on-exit "$work/dump.json" >"$work/out.log" 2>&1 &
app=$!
wid=$(find_window)
if [ -z "$wid" ]; then echo "FAIL: no window appeared"; cat "$work/out.log"; exit 1; fi
# Splash and home screen, then the play button; ten open levels show the list's third page, where
# level 10 stands top right. A slow machine runs fewer frames than real time asks for, so each
# click is repeated for a while; every point does nothing on the screens an early click lands on.
sleep 6.5
for _ in $(seq 8); do click 303 531; sleep 1; done
for _ in $(seq 5); do click 487 783; sleep 1; done
# The third category's button; once its list is in, the same point lies on its seventh cap.
for _ in $(seq 5); do click 65 600; sleep 1; done
kill -TERM "$app"
for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
wait "$app"; rc=$?
app=
if [ "$rc" -ne 0 ]; then echo "FAIL: exit status $rc"; cat "$work/out.log"; exit 1; fi
if ! jq -e '.scene == "Dreess_Up"' "$work/dump.json" >/dev/null; then
  echo "FAIL: level 10 did not start:"; jq -c '{scene, time}' "$work/dump.json"; exit 1
fi
if ! jq -e '[.tree | .. | objects | select(.picture? == "DV_item_use_3_7.png" and .visible)] | length > 0' \
    "$work/dump.json" >/dev/null; then
  echo "FAIL: level 10 did not take the cap:"; jq -c '{scene, time, effects: [.audio.effects[].file]}' "$work/dump.json"; exit 1
fi
echo "dress-up window test passed: $(jq -c '{scene, time}' "$work/dump.json")"
