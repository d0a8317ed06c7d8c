#!/usr/bin/env bash
# The grown-ups' gate in the real window under Xvfb, reached as a parent would: the home screen's
# play button, level 1 on the level list, the level's settings button and its camera. A click on
# the gate's button lets go at once: the gate stays up and the host is asked nothing. A press held
# past three seconds passes it: the gate goes and the host is asked to share the picture, which the
# desktop host saves in the pictures folder. F12 marks (dumps in the data folder) show each step.
# Skipped while Xvfb, xdotool or jq are missing.
# Usage: gate_window_test.sh WHIRLIGO WORKDIR
set -u
prog=$1
work=$2
rm -rf "$work" && mkdir -p "$work/pictures"
. "$(dirname "$0")/xvfb.sh"
start_xvfb "gate window test" "$work"

data="$work/data"
fail() { echo "FAIL: $1"; cat "$work/out.log"; exit 1; }

# Presses F12 once and sets $mark to the mark it makes, once the file is whole; about 30 s at most.
fresh_mark() {
  local before last
  before=$(ls "$data"/frame-*.json 2>/dev/null | sort | tail -n1)
  xdotool key --window "$wid" F12
  for _ in $(seq 150); do
    sleep 0.2
    last=$(ls "$data"/frame-*.json 2>/dev/null | sort | tail -n1)
    if [ -n "$last" ] && [ "$last" != "$before" ] && jq -e . "$last" >/dev/null 2>&1; then
      mark=$last
      return 0
    fi
  done
  fail "no F12 mark came"
}
# Whether SOUND started after stage time SINCE in $mark.
heard_since() {
  jq -e --arg s "$1" --argjson t "$2" 'any(.audio.effects[]; .file == $s and .started > $t)' "$mark" >/dev/null
}
# Clicks design point (X, Y) until the game answers with SOUND. A screen still locked refuses the
# click; another goes only once a mark taken after the last one shows that, so a click taken is
# never repeated onto the next screen (the settings button would close again).
click_until_heard() {
  local x=$1 y=$2 sound=$3 since
  for _ in $(seq 20); do
    fresh_mark
    since=$(jq .time "$mark")
    click "$x" "$y"
    fresh_mark
    heard_since "$sound" "$since" && return 0
  done
  fail "the click at ($x, $y) was never answered with $sound"
}

# The shared picture goes to a folder of the test's own.
XDG_PICTURES_DIR="$work/pictures" "$prog" --window 640x1136 --data "$data" --ads none \
  --ad-server https://127.0.0.1:9 --dump-on-exit "$work/dump.json" >"$work/out.log" 2>&1 &
app=$!
wid=$(find_window)
[ -n "$wid" ] || fail "no window appeared"

# Design points: play (303, 531), level 1 (150, 783), settings (58, 1083), camera (375, 1083) once
# fanned out, the gate's button (320, 388).
mark_until '.scene' Main_Scrren
click_until_heard 303 531 particle_sparkle.mp3
mark_until '.scene' LevelScreen
click_until_heard 150 783 particle_sparkle.mp3
mark_until '.scene' Ball_Maker
click_until_heard 58 1083 "tap button.mp3"
click_until_heard 375 1083 "tap button.mp3"
mark_until '.dialogs.up | join(",")' ParentalGate
host_calls='[.host[] | select(.call == "showLoadingBar" or .call == "sharePhoto")] | length'

# A click: the button is let go at once (its low sound); well past the hold, nothing got through.
fresh_mark
since=$(jq .time "$mark")
click 320 388
mark_until ".time - $since > 4" true  # the hold is 3 s
[ "$(marked "$host_calls")" = 0 ] || fail "a click got through the gate: $(marked '.host | tojson')"
[ "$(marked '.dialogs.up | join(",")')" = ParentalGate ] || fail "a click closed the gate: $(marked '.dialogs | tojson')"
[ "$(marked "any(.audio.effects[]; .file == \"Gate_Let_Go.mp3\" and .started > $since)")" = true ] ||
  fail "the click did not reach the gate's button"

# Held: the ring fills and the gate lets the share through; the button is let go only after that.
xdotool mousemove --window "$wid" 320 $((1136 - 388)) mousedown 1
sleep 3.5
mark_until '[.dialogs.log[] | select(.dialog == "ParentalGate") | .what] | last' passed
xdotool mouseup 1
mark_until '[.host[] | select(.call == "sharePhoto")] | length' 1
close_game "$work"

# The pass came a full hold after the press (the last tap sound before it), then one share.
passed_after_press='([.dialogs.log[] | select(.dialog == "ParentalGate" and .what == "passed") | .time] | first) as $p
  | $p - ([.audio.effects[] | select(.file == "tap button.mp3" and .started <= $p) | .started] | max) >= 2.99'
jq -e "$passed_after_press" "$work/dump.json" >/dev/null ||
  fail "the gate passed before a full hold: $(jq -c '.dialogs.log' "$work/dump.json")"
jq -e '[.host[] | select(.call == "sharePhoto")] | length == 1' "$work/dump.json" >/dev/null ||
  fail "not one share: $(jq -c .host "$work/dump.json")"
[ -f "$work/pictures/Whirligo_Saved_Image.png" ] || fail "the shared picture is not in the pictures folder"
echo "gate window test passed: $(jq -c '[.dialogs.log[] | select(.dialog == "ParentalGate")]' "$work/dump.json")"
