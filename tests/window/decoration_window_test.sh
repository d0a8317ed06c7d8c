#!/usr/bin/env bash
# Levels 5 and 7 in the real window under Xvfb: with the levels before them open, the play button,
# the level's button on the level list and one thumbnail are clicked, and the dump written on exit
# must show the level with the thumbnail's item on its subject. Skipped while Xvfb/xdotool/jq are
# missing.
# Usage: decoration_window_test.sh WHIRLIGO WORKDIR
set -u
prog=$1
work=$2
rm -rf "$work" && mkdir -p "$work"

. "$(dirname "$0")/xvfb.sh"
start_xvfb "decoration window test" "$work"

# The 640 x 1136 device fits the 1280-row screen unscaled: window pixel = (x, 1136 - y).
click() { xdotool mousemove --window "$wid" "$1" $((1136 - $2)) click 1; }

# LEVEL CLASS LEVEL_BUTTON_X,Y THUMBNAIL_X,Y PICTURE. The thumbnail's point lies on no open level's
# button, so a click there that comes early does not start another level.
play_level() {
  local level=$1 class=$2 button=$3 thumb=$4 picture=$5 dir="$work/level$1"
  mkdir -p "$dir"
  {
    echo "store isGameLaunchFirstTime bool true"
    for n in $(seq 2 "$level"); do echo "store Which_Phase_Done_$n int 1"; done
  } >"$dir/seed.wgs"
  if ! "$prog" --headless --data "$dir/data" --script "$dir/seed.wgs" >"$dir/seed.log" 2>&1; then
    echo "FAIL: could not seed the saved state"; cat "$dir/seed.log"; exit 1
  fi
  "$prog" --window 640x1136 --data "$dir/data" --dump-on-exit "$dir/dump.json" >"$dir/out.log" 2>&1 &
  app=$!
  wid=$(find_window)
  if [ -z "$wid" ]; then echo "FAIL: no window appeared"; cat "$dir/out.log"; exit 1; fi
  # Splash and home screen, then the play button; a slow machine runs fewer frames than real time
  # asks for, so every click is repeated for a while (repeats land where they do nothing).
  sleep 6.5
  for _ in $(seq 8); do click 303 531; sleep 1; done
  for _ in $(seq 5); do click ${button/,/ }; sleep 1; done
  for _ in $(seq 5); do click ${thumb/,/ }; sleep 1; done
  kill -TERM "$app"
  for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
  wait "$app"; rc=$?
  app=
  if [ "$rc" -ne 0 ]; then echo "FAIL: level $level: exit status $rc"; cat "$dir/out.log"; exit 1; fi
  if ! jq -e --arg c "$class" '.scene == $c' "$dir/dump.json" >/dev/null; then
    echo "FAIL: level $level did not start:"; jq -c '{scene, time}' "$dir/dump.json"; exit 1
  fi
  if ! jq -e --arg p "$picture" '[.tree | .. | objects | select(.picture? == $p and .visible)] | length > 0' \
      "$dir/dump.json" >/dev/null; then
    echo "FAIL: level $level did not take the thumbnail:"; jq -c '{scene, time, effects: [.audio.effects[].file]}' "$dir/dump.json"; exit 1
  fi
  echo "level $level answered in the window: $(jq -c '{scene, time}' "$dir/dump.json")"
}

play_level 5 Stadium_Decorate 150,783 537,670 GV_item_use_1_8.png
play_level 7 Salad_View 150,352 80,568 Salad_Use_1_6.png
echo "decoration window test passed"
