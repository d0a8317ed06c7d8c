#!/usr/bin/env bash
# The trophy levels in the real window under Xvfb, reached as a player would: with every level open,
# the home screen's play button, the loading screen, the level list and the level's button, then a
# few touches in the level. Each level's own state in the dump written on exit shows the touches
# arrived. Quits through SIGTERM (SDL turns it into a window close).
# Usage: trophy_window_test.sh WHIRLIGO WORKDIR
set -u
prog=$1
work=$2
rm -rf "$work" && mkdir -p "$work"
. "$(dirname "$0")/xvfb.sh"
start_xvfb "trophy window test" "$work"

# Every level open, as a finished earlier game would leave it.
{
  echo 'store isGameLaunchFirstTime bool true'
  for n in $(seq 12); do echo "store Which_Phase_Done_$n int 1"; done
} >"$work/open.wgs"

# The 640 x 1136 device fits the 1280-row screen unscaled: window pixel = (x, 1136 - y).
click() { xdotool mousemove --window "$wid" "$1" $((1136 - $2)) click 1; }

# Runs the game on a fresh copy of the open levels and calls the function named $2 with the window;
# the dump goes to $work/$1.json.
play_level() {
  local name=$1 touches=$2
  "$prog" --headless --data "$work/$name-data" --script "$work/open.wgs" >/dev/null 2>&1 || {
    echo "FAIL: could not open the levels"; exit 1; }
  "$prog" --window 640x1136 --data "$work/$name-data" --dump-on-exit "$work/$name.json" >"$work/$name.log" 2>&1 &
  app=$!
  wid=$(timeout 10 xdotool search --sync --name '^Whirligo$' | head -n1)
  if [ -z "$wid" ]; then echo "FAIL: no window appeared"; cat "$work/$name.log"; exit 1; fi
  # Splash (3 s) and the home screen's start lock (2.5 s); then the play button, and after the
  # loading screen (3 s) the level list's button on its last page. A slow machine (a sanitized
  # build) runs fewer frames than real time asks for, so each click is repeated for a while; the
  # points do nothing on the screens a late click lands on.
  sleep 6.5
  for _ in $(seq 4); do click 303 531; sleep 1; done
  for _ in $(seq 6); do click "$level_x" "$level_y"; sleep 1; done
  "$touches"
  kill -TERM "$app"
  for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
  wait "$app"; local rc=$?
  app=
  if [ "$rc" -ne 0 ]; then echo "FAIL: exit status $rc"; cat "$work/$name.log"; exit 1; fi
}

# Level 12: the colour strip's third thumbnail (design point (318, 90)) paints the trophy's colour.
decorate_touches() {
  for _ in $(seq 4); do click 318 90; sleep 1; done
}
level_x=487 level_y=352
play_level decorate decorate_touches
if ! jq -e '[.. | objects | select(.class? == "Trophy_Decorate")][0].colour == 3' "$work/decorate.json" >/dev/null; then
  echo "FAIL: level 12 did not take the pick:"; jq -c '{scene, time}' "$work/decorate.json"; exit 1
fi

# Level 11: the brush, taken from its button's left edge (x 15, clear of the level list's buttons
# should a click come early), rubs the first dust layer: its probe sits 35 left of and 80 above
# the finger.
clean_touches() {
  for _ in $(seq 4); do
    xdotool mousemove --window "$wid" 15 $((1136 - 855)) mousedown 1
    sleep 0.2
    for i in $(seq 12); do
      xdotool mousemove --window "$wid" $((347 + i % 2)) $((1136 - 628))
      sleep 0.05
    done
    xdotool mouseup 1
    sleep 0.5
  done
}
level_x=150 level_y=352
play_level clean clean_touches
if ! jq -e '[.. | objects | select(.name? == "dust_1")][0].opacity < 255' "$work/clean.json" >/dev/null; then
  echo "FAIL: level 11 did not take the rub:"; jq -c '{scene, time}' "$work/clean.json"; exit 1
fi
echo "trophy window test passed: level 12 $(jq -c '{scene, time}' "$work/decorate.json"), level 11 $(jq -c '{scene, time}' "$work/clean.json")"
