#!/usr/bin/env bash
# Levels 3 and 4 in the real window under Xvfb, reached as a player reaches them (home screen, play
# button, the level's button on the level list); then level 3's switch is clicked and level 4's
# brush is dragged onto the first dust patch. The dump written on exit must show the level
# answering. Skipped while Xvfb/xdotool/jq are missing.
# Usage: stadium_window_test.sh WHIRLIGO WORKDIR
set -u
prog=$1
work=$2
rm -rf "$work" && mkdir -p "$work"

. "$(dirname "$0")/xvfb.sh"
start_xvfb "stadium window test" "$work"

# The finger from the brush's place to below the first dust patch, then a few short rubs; the
# brush's place is the home title's, so this only comes once the level is reached.
rub_dust() {
  xdotool mousemove --window "$wid" 568 $((1136 - 986)) mousedown 1
  for i in $(seq 8); do
    xdotool mousemove --window "$wid" $((568 - (568 - 73) * i / 8)) $((150 + (362 - 150) * i / 8))
    sleep 0.05
  done
  for i in $(seq 6); do xdotool mousemove --window "$wid" $((73 + i % 2)) 362; sleep 0.05; done
  xdotool mouseup 1
}

# Level 3: the switch.
open_level 3 150 352 "$work/level3"
for _ in $(seq 3); do click 309 265; sleep 0.5; done
close_game "$work/level3"
if ! jq -e '.scene == "Light_Repair" and ([.tree | .. | objects | select(.class? == "Light_Repair") | .step][0] >= 2)' \
  "$work/level3/dump.json" >/dev/null; then
  echo "FAIL: level 3 did not answer its switch:"; jq -c '{scene, time, effects: [.audio.effects[].file]}' "$work/level3/dump.json"; exit 1
fi

# Level 4: the brush over the dust.
open_level 4 487 352 "$work/level4"
for _ in $(seq 3); do rub_dust; sleep 0.5; done
close_game "$work/level4"
if ! jq -e '.scene == "Claening_View" and ([.tree | .. | objects | select(.class? == "Claening_View") | .dust_opacity[0]][0] < 255)' \
  "$work/level4/dump.json" >/dev/null; then
  echo "FAIL: level 4 did not answer the brush:"; jq -c '{scene, time, effects: [.audio.effects[].file]}' "$work/level4/dump.json"; exit 1
fi
# A player (no --ads) meets no stand-in advertisement on the way, though the mediation asked.
if ! jq -e '(.ads.shown | length == 0) and ([.ads.requests[].request] | index("showBannerAds") != null)' \
  "$work/level3/dump.json" >/dev/null; then
  echo "FAIL: a stand-in advertisement showed to a player:"; jq -c '.ads' "$work/level3/dump.json"; exit 1
fi
echo "stadium window test passed: $(jq -c '{scene, time}' "$work/level3/dump.json") $(jq -c '{scene, time}' "$work/level4/dump.json")"
