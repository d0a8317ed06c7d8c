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
