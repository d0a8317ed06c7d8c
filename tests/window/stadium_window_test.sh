#!/usr/bin/env bash
# Levels 3 and 4 in the real window under Xvfb, reached as a player reaches them: home screen, play
# button, level list, the level's button; then level 3's switch is clicked and level 4's brush is
# dragged over the first dust patch. The dump written on exit must show the level answering.
# Skipped while Xvfb/xdotool/jq are missing.
# Usage: stadium_window_test.sh WHIRLIGO WORKDIR
set -u
prog=$1
work=$2
rm -rf "$work" && mkdir -p "$work"

. "$(dirname "$0")/xvfb.sh"
start_xvfb "stadium window test" "$work"

# The 640 x 1136 device fits the 1280-row screen unscaled: window pixel = (x, 1136 - y).
PLAY="303 605"
LEVEL3="150 784"
LEVEL4="487 784"
SWITCH="309 871"
BRUSH="568 150"
DUST1="73 362"  # the finger below the first dust patch, the brush on it

# Runs the window with levels 3 and 4 open; rounds of clicks on the play button and the level's
# button, so a slow machine (a sanitized build) gets there in a later round, then the level's move.
# Each point does nothing on the screens it is not meant for (the level list acts on a touch's start).
play_level() {
  local name=$1 level=$2 move=$3 data="$work/data-$1"
  printf 'store isGameLaunchFirstTime bool true\nstore Which_Phase_Done_3 int 1\nstore Which_Phase_Done_4 int 1\n' \
    >"$work/open.wgs"
  "$prog" --headless --data "$data" --script "$work/open.wgs" >/dev/null 2>&1
  "$prog" --window 640x1136 --data "$data" --dump-on-exit "$work/$name.json" >"$work/$name.log" 2>&1 &
  app=$!
  wid=$(timeout 10 xdotool search --sync --name '^Whirligo$' | head -n1)
  if [ -z "$wid" ]; then echo "FAIL: no window appeared"; cat "$work/$name.log"; exit 1; fi
  sleep 6.5
  for _ in $(seq 6); do
    xdotool mousemove --window "$wid" $PLAY click 1
    sleep 1
    xdotool mousemove --window "$wid" $level click 1
    sleep 1
  done
  # Only then the level's own move: on the home screen the brush's place is the title's, whose tap
  # would lock the play button for 3 s.
  for _ in $(seq 3); do
    $move
    sleep 0.5
  done
  kill -TERM "$app"
  for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
  wait "$app"; local rc=$?
  app=
  if [ "$rc" -ne 0 ]; then echo "FAIL: $name: exit status $rc"; cat "$work/$name.log"; exit 1; fi
}

click_switch() { xdotool mousemove --window "$wid" $SWITCH click 1; }
rub_dust() {
  xdotool mousemove --window "$wid" $BRUSH mousedown 1
  for i in $(seq 8); do
    xdotool mousemove --window "$wid" $((568 - (568 - 73) * i / 8)) $((150 + (362 - 150) * i / 8))
    sleep 0.05
  done
  for i in $(seq 6); do xdotool mousemove --window "$wid" $((73 + i % 2)) 362; sleep 0.05; done
  xdotool mouseup 1
}

play_level light "$LEVEL3" click_switch
if ! jq -e '.scene == "Light_Repair" and ([.. | objects | select(.class? == "Light_Repair") | .step][0] >= 2)' \
  "$work/light.json" >/dev/null; then
  echo "FAIL: level 3 did not answer its switch:"; jq -c '{scene, time, effects: [.audio.effects[].file]}' "$work/light.json"; exit 1
fi

play_level cleaning "$LEVEL4" rub_dust
if ! jq -e '.scene == "Claening_View" and ([.. | objects | select(.class? == "Claening_View") | .dust_opacity[0]][0] < 255)' \
  "$work/cleaning.json" >/dev/null; then
  echo "FAIL: level 4 did not answer the brush:"; jq -c '{scene, time, effects: [.audio.effects[].file]}' "$work/cleaning.json"; exit 1
fi
echo "stadium window test passed: $(jq -c '{scene, time}' "$work/light.json") $(jq -c '{scene, time}' "$work/cleaning.json")"
