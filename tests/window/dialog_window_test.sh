#!/usr/bin/env bash
# The game's own leaving dialog in the real window under Xvfb: on the home screen Esc (the back key)
# brings it up, its cross keeps the game running, and its tick ends the program by itself with exit
# status 0, the saved state on disk. F12 marks (dumps in the data folder) show what is up.
# Skipped while Xvfb, xdotool or jq are missing.
# Usage: dialog_window_test.sh WHIRLIGO WORKDIR
set -u
prog=$1
work=$2
rm -rf "$work" && mkdir -p "$work"
. "$(dirname "$0")/xvfb.sh"
start_xvfb "dialog window test" "$work"

data="$work/data"
"$prog" --window 640x1136 --data "$data" --ads none --ad-server https://127.0.0.1:9 \
  --dump-on-exit "$work/dump.json" >"$work/out.log" 2>&1 &
app=$!
wid=$(find_window)
if [ -z "$wid" ]; then echo "FAIL: no window appeared"; cat "$work/out.log"; exit 1; fi
mark_until '.scene' Main_Scrren

# The dialog's cross at design point (200, 428), its tick at (440, 428): window pixel (x, 1136 - y).
xdotool key --window "$wid" Escape
mark_until '.dialogs.up | join(",")' LeaveDialog
xdotool mousemove --window "$wid" 200 708 click 1
mark_until '.dialogs.up | join(",")' ""
if ! kill -0 "$app" 2>/dev/null; then echo "FAIL: the cross ended the game"; cat "$work/out.log"; exit 1; fi
if [ "$(marked .scene)" != Main_Scrren ]; then echo "FAIL: the cross left the home screen"; exit 1; fi

xdotool key --window "$wid" Escape
mark_until '.dialogs.up | join(",")' LeaveDialog
xdotool mousemove --window "$wid" 440 708 click 1
for _ in $(seq 150); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$app" 2>/dev/null; then echo "FAIL: the tick did not end the game"; cat "$work/out.log"; exit 1; fi
wait "$app"; rc=$?
app=
if [ "$rc" -ne 0 ]; then echo "FAIL: exit status $rc"; cat "$work/out.log"; exit 1; fi
if ! jq -e '.dialogs.log | last | .dialog == "LeaveDialog" and .what == "yes"' "$work/dump.json" >/dev/null; then
  echo "FAIL: the game did not end by the tick:"; jq -c '.dialogs' "$work/dump.json"; exit 1
fi

# A new run finds what the game saved.
printf 'expect key isGameLaunchFirstTime true\n' >"$work/saved.wgs"
if ! "$prog" --headless --data "$data" --script "$work/saved.wgs" >"$work/saved.log" 2>&1; then
  echo "FAIL: the saved state is not on disk"; cat "$work/saved.log"; exit 1
fi
echo "dialog window test passed: $(jq -c '.dialogs.log' "$work/dump.json")"
