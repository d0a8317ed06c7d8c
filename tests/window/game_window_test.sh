#!/usr/bin/env bash
# The game itself in the real window under Xvfb: after the splash, a click on the home screen's
# play button (design point (303, 531)) must reach the button: its sound plays and the game heads
# for the loading screen. Quits through SIGTERM (SDL turns it into a window close), which writes
# the dump. With the stand-in networks asked to fill (`--ads all`), a stand-in banner must have shown.
# Skipped while the home screen is not built or Xvfb/xdotool/jq are missing.
# Usage: game_window_test.sh WHIRLIGO WORKDIR
set -u
prog=$1
work=$2
rm -rf "$work" && mkdir -p "$work"
printf 'start Main_Scrren\n' >"$work/probe.wgs"
"$prog" --headless --data "$work/probe-data" --script "$work/probe.wgs" >/dev/null 2>&1
if [ $? -eq 2 ]; then
  echo "game window test skipped: the home screen is not built yet"
  exit 77
fi

. "$(dirname "$0")/xvfb.sh"
start_xvfb "game window test" "$work"

# The 640 x 1136 device fits the 1280-row screen unscaled: window pixel = (x, 1136 - y).
# The advertising configuration goes to a local port where nothing listens: no outside network.
# The banner comes to the home screen and fits it above itself; the click still lands on the button.
"$prog" --window 640x1136 --data "$work/data" --dump-on-exit "$work/dump.json" \
  --ad-server https://127.0.0.1:9 --ads all >"$work/out.log" 2>&1 &
app=$!
wid=$(find_window)
if [ -z "$wid" ]; then echo "FAIL: no window appeared"; cat "$work/out.log"; exit 1; fi
# Splash (3 s), then the home screen's start lock (2.5 s) and the button's slide-in. A slow machine
# (a sanitized build) runs fewer frames than real time asks for, so the click is repeated for a while;
# clicks that arrive after the play button acted land on screens where that point does nothing.
sleep 6.5
for _ in $(seq 8); do
  xdotool mousemove --window "$wid" 303 605 click 1
  sleep 1
done
kill -TERM "$app"
for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
wait "$app"; rc=$?
app=
cat "$work/out.log"
if [ "$rc" -ne 0 ]; then echo "FAIL: exit status $rc"; exit 1; fi
if ! jq -e '[.audio.effects[].file] | index("particle_sparkle.mp3") != null' "$work/dump.json" >/dev/null; then
  echo "FAIL: the play button did not get the click:"; jq -c '{scene, time, effects: [.audio.effects[].file]}' "$work/dump.json"; exit 1
fi
if jq -e '.scene == "Main_Scrren"' "$work/dump.json" >/dev/null; then
  echo "FAIL: still on the home screen"; exit 1
fi
# Every stand-in network fills: AppLovin's banner (first in the default sequence) shows and the game
# is fitted above it.
if ! jq -e '[.ads.shown[] | select(.what == "banner")] | length > 0' "$work/dump.json" >/dev/null; then
  echo "FAIL: no banner showed:"; jq -c '.ads' "$work/dump.json"; exit 1
fi
if ! jq -e '(.layout.bannerHeight - 100 | fabs) < 0.01' "$work/dump.json" >/dev/null; then
  echo "FAIL: the game did not leave the banner its band:"; jq -c '.layout' "$work/dump.json"; exit 1
fi
echo "game window test passed: $(jq -c '{scene, time}' "$work/dump.json")"
