#!/usr/bin/env bash
# Starts the real window under Xvfb, clicks into it and presses Esc with xdotool, and checks in the
# dump written on exit that the touch arrived at the right design point and the back key quit, and
# in the closing lines that the still window put almost none of its frames on the screen.
# Usage: window_test.sh PROGRAM WORKDIR
set -u
prog=$1
work=$2
rm -rf "$work" && mkdir -p "$work"
. "$(dirname "$0")/xvfb.sh"
start_xvfb "window test" "$work"

# A 320 x 568 device: half the 640-point design width, so a window pixel is two design points.
"$prog" --window 320x568 --data "$work/data" --dump-on-exit "$work/dump.json" >"$work/out.log" 2>&1 &
app=$!
wid=$(find_window)
if [ -z "$wid" ]; then echo "FAIL: no window appeared"; cat "$work/out.log"; exit 1; fi
# Give a loaded machine time to map the window and run its first frames.
sleep 1.5
xdotool mousemove --window "$wid" 80 142 click 1
sleep 0.8
xdotool mousemove --window "$wid" 80 142 key Escape
for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$app" 2>/dev/null; then echo "FAIL: the back key did not end the program"; cat "$work/out.log"; exit 1; fi
wait "$app"; rc=$?
app=
cat "$work/out.log"
if [ "$rc" -ne 0 ]; then echo "FAIL: exit status $rc"; exit 1; fi

# Window pixel (80, 142) of 568 rows: design point (160, (568 - 142) x 2) = (160, 852).
if ! jq -e '.probe.touches | map(select(.phase == "began")) | length == 1 and
            (.[0].at[0] - 160 | fabs) <= 2 and (.[0].at[1] - 852 | fabs) <= 2' "$work/dump.json" >/dev/null; then
  echo "FAIL: the touch did not arrive at design point (160, 852):"; jq -c .probe "$work/dump.json"; exit 1
fi
if ! jq -e '(.probe.touches | map(.phase) | index("ended")) != null and .probe.keys == [6]' "$work/dump.json" >/dev/null; then
  echo "FAIL: no touch end or no back key:"; jq -c .probe "$work/dump.json"; exit 1
fi
# The probe's screen never changes: the first frame is shown, and again only if the window is
# uncovered; every frame is still stepped.
stepped=$(sed -n 's/^whirligo: \([0-9]*\) frames in .*/\1/p' "$work/out.log")
presented=$(sed -n 's/^whirligo: \([0-9]*\) frames presented.*/\1/p' "$work/out.log")
if [ -z "$stepped" ] || [ -z "$presented" ] || [ "$stepped" -lt 30 ] || [ "$presented" -gt 3 ]; then
  echo "FAIL: a still window presented ${presented:-?} of ${stepped:-?} frames"; exit 1
fi
echo "window test passed: $(jq -c .probe "$work/dump.json"); $presented of $stepped frames presented"
