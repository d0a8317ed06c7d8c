# Sourced by the window tests: `start_xvfb LABEL WORKDIR` checks the tools (exit 77 to skip when one
# is missing), starts a private Xvfb, points DISPLAY at it and kills it, and the program whose pid is
# in $app, when the test exits.
start_xvfb() {
  local label=$1 work=$2
  for tool in Xvfb xdotool jq; do
    if ! command -v "$tool" >/dev/null; then
      echo "$label skipped: $tool is not installed"
      exit 77
    fi
  done
  Xvfb -displayfd 3 -screen 0 1024x1280x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb=$!
  app=
  trap 'cleanup_xvfb' EXIT
  for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
  if [ ! -s "$work/display" ]; then
    echo "$label skipped: Xvfb did not start"; cat "$work/xvfb.log"; exit 77
  fi
  export DISPLAY=":$(head -n1 "$work/display")"
  export SDL_AUDIODRIVER=dummy
  # SDL loads the X libraries itself and unloads them when it quits, so the caches they keep can no
  # longer be named for the leak checker's suppressions: no leak check for these processes.
  export ASAN_OPTIONS="${ASAN_OPTIONS:-}${ASAN_OPTIONS:+:}detect_leaks=0"
}

cleanup_xvfb() {
  [ -n "${app:-}" ] && kill "$app" 2>/dev/null
  kill "$xvfb" 2>/dev/null
  wait 2>/dev/null
}

# Prints the id of the game's window once it is mapped, or nothing after about 12 s. A window that
# goes away while xdotool walks the tree makes that search fail (BadWindow), so it is asked again.
find_window() {
  local id=
  for _ in $(seq 6); do
    id=$(timeout 2 xdotool search --sync --name '^Whirligo$' 2>/dev/null | head -n1)
    [ -n "$id" ] && break
  done
  echo "$id"
}

# The 640 x 1136 device fits the 1280-row screen unscaled: window pixel = (x, 1136 - y).
click() { xdotool mousemove --window "$wid" "$1" $((1136 - $2)) click 1; }

# F12 marks of the game's window $wid, read from its data folder $data; on failure the test's
# $work/out.log is shown. The newest mark, as `jq -r FILTER` reads it.
marked() {
  local last
  last=$(ls "$data"/frame-*.json 2>/dev/null | sort | tail -n1)
  [ -n "$last" ] && jq -r "$1" "$last" 2>/dev/null
}
# Presses F12 until the newest mark reads VALUE through FILTER; about 20 s at most (a slow machine
# runs fewer frames than real time asks for).
mark_until() {
  local filter=$1 value=$2
  for _ in $(seq 30); do
    xdotool key --window "$wid" F12
    sleep 0.7
    [ "$(marked "$filter")" = "$value" ] && return 0
  done
  echo "FAIL: $filter never read $value; last mark: $(marked "$filter")"; cat "$work/out.log"; exit 1
}

# `open_level LEVEL BUTTON_X BUTTON_Y DIR`: seeds the saved state in DIR/data with the levels up to
# LEVEL open, starts the game's window on it (setting $app and $wid) and walks as a player to the
# level: the play button, then the level's button on the level list. A slow machine runs fewer
# frames than real time asks for, so every click is repeated for a while (repeats land where they do
# nothing). Then the test makes the level's moves and calls `close_game DIR`.
open_level() {
  local level=$1 x=$2 y=$3 dir=$4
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
  # Splash and home screen, then the play button.
  sleep 6.5
  for _ in $(seq 8); do click 303 531; sleep 1; done
  for _ in $(seq 5); do click "$x" "$y"; sleep 1; done
}

# Ends the game through SIGTERM (SDL turns it into a window close, which writes DIR/dump.json) and
# fails on a bad exit status.
close_game() {
  local dir=$1 rc
  kill -TERM "$app"
  for _ in $(seq 50); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
  wait "$app"; rc=$?
  app=
  if [ "$rc" -ne 0 ]; then echo "FAIL: $dir: exit status $rc"; cat "$dir/out.log"; exit 1; fi
}
