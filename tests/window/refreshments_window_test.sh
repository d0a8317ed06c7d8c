#!/usr/bin/env bash
# Levels 6 and 8 in the real window under Xvfb, from the level list: the juice scene takes a fruit
# from its panel, and the tea and the coffee choice each open their making scene. Levels 1 to 8 are
# opened first by a headless run on the same data folder. Clicks are repeated for a while, as a
# slow (sanitized) build runs fewer frames than real time asks for; each repeated point does
# nothing on the screens that follow it.
# Usage: refreshments_window_test.sh WHIRLIGO WORKDIR
set -u
prog=$1
work=$2
rm -rf "$work" && mkdir -p "$work"
printf 'start Drink_View\n' >"$work/probe.wgs"
"$prog" --headless --data "$work/probe-data" --script "$work/probe.wgs" >/dev/null 2>&1
if [ $? -eq 2 ]; then
  echo "refreshments window test skipped: the refreshment scenes are not built yet"
  exit 77
fi

. "$(dirname "$0")/xvfb.sh"
start_xvfb "refreshments window test" "$work"

# Design point (x, y) -> window pixel (x, 1136 - y) on the 640 x 1136 window.
click_for() {  # WID X Y TIMES
  for _ in $(seq "$4"); do
    xdotool mousemove --window "$1" "$2" $((1136 - $3)) click 1
    sleep 1
  done
}

# NAME LEVEL_X LEVEL_Y ACTION_X ACTION_Y JQ_CHECK
play() {
  local name=$1 data="$work/data-$1"
  {
    printf 'store isGameLaunchFirstTime bool true\n'
    for n in 2 3 4 5 6 7 8; do printf 'store Which_Phase_Done_%d int 1\n' "$n"; done
  } >"$work/open.wgs"
  "$prog" --headless --data "$data" --script "$work/open.wgs" >/dev/null 2>&1 || { echo "FAIL: $name: cannot open the levels"; exit 1; }
  "$prog" --window 640x1136 --data "$data" --dump-on-exit "$work/$name.json" >"$work/$name.log" 2>&1 &
  app=$!
  local wid
  wid=$(timeout 10 xdotool search --sync --name '^Whirligo$' | head -n1)
  if [ -z "$wid" ]; then echo "FAIL: $name: no window appeared"; cat "$work/$name.log"; exit 1; fi
  sleep 6.5                      # splash and the home screen's start lock
  click_for "$wid" 303 531 6     # play; the loading screen; the level list opens on page 2
  click_for "$wid" "$2" "$3" 3   # the level's button
  sleep 2
  click_for "$wid" "$4" "$5" 4   # the level's first touch
  kill -TERM "$app"
  for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
  wait "$app"; local rc=$?
  app=
  if [ "$rc" -ne 0 ]; then echo "FAIL: $name: exit status $rc"; cat "$work/$name.log"; exit 1; fi
  if ! jq -e "$6" "$work/$name.json" >/dev/null; then
    echo "FAIL: $name:"; jq -c '{scene, time, step: .tree.children[0].step, effects: [.audio.effects[].file]}' "$work/$name.json"
    exit 1
  fi
  echo "$name: $(jq -c '{scene, time, step: .tree.children[0].step}' "$work/$name.json")"
}

# Level 6: fruit 8 from the panel goes to the bowl.
play juice 487 900 80 900 '.scene == "Drink_View" and .tree.children[0].step == 2 and .tree.children[0].fruit == 8'
# Level 8: the choice, each way.
play tea 487 470 168 282 '.scene == "Tea_View"'
play coffee 487 470 487 282 '.scene == "Coffe_View"'
echo "refreshments window test passed"
