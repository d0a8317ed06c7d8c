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

# LEVEL CLASS LEVEL_BUTTON_X,Y THUMBNAIL_X,Y PICTURE. The thumbnail's point lies on no open level's
# button, so a click there that comes early does not start another level.
play_level() {
  local level=$1 class=$2 button=$3 thumb=$4 picture=$5 dir="$work/level$1"
  open_level "$level" ${button/,/ } "$dir"
  for _ in $(seq 5); do click ${thumb/,/ }; sleep 1; done
  close_game "$dir"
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
