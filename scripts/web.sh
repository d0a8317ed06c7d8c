#!/usr/bin/env bash
# The game built for WebAssembly into build-web/, and its headless runner under Node.
#
# Usage: scripts/web.sh              build (again: only what changed)
#        scripts/web.sh run ARGS...  build, then run the runner with the native command line, e.g.
#                                    scripts/web.sh run --headless --data D --script S
#        scripts/web.sh test         build, then pass its tests: the runner's scripts, every scripted
#                                    play matched against the native build's, the monkey from every
#                                    scene class, and the page's in headless Chromium
#        scripts/web.sh page         build the game's page into build-web/page/
#        scripts/web.sh serve [PORT] [--bind ADDR]
#                                    build the page, then serve it (127.0.0.1:8080 unless told otherwise)
#
# Installs what it needs (Emscripten and the C libraries, through scripts/web_deps.sh, which keeps
# them built between runs). The WebAssembly build runs on the native build's art pack, and its
# plays are compared with the native build's: `build/` is configured and those parts built first.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-build}
[ $# -gt 0 ] && shift
jobs=$(nproc 2>/dev/null || echo 2)
log() { echo "web: $*" >&2; }
fail() {
    log "$*"
    log "the WebAssembly build could not be made"
    exit 1
}
case $mode in
    build | run | test | page | serve) ;;
    *)
        echo "usage: scripts/web.sh [build | run ARGS... | test | page | serve [PORT] [--bind ADDR]]" >&2
        exit 2
        ;;
esac
started=$(date +%s)
# `run` prints only what the runner prints: the build is quiet then, unless it fails.
quietly() {
    local out
    if [ "$mode" != run ]; then
        "$@" >&2
        return
    fi
    out=$(mktemp)
    if ! "$@" >"$out" 2>&1; then
        tail -40 "$out" >&2
        rm -f "$out"
        return 1
    fi
    rm -f "$out"
}

./scripts/setup.sh >&2 || fail "the native build's packages could not be installed"
deps=$(./scripts/web_deps.sh | tail -1) || fail "the libraries could not be built (scripts/web_deps.sh)"
[ -f "$deps/.built" ] || fail "scripts/web_deps.sh named no libraries"
deps_done=$(date +%s)
export EM_CACHE="$(dirname "$deps")/emcache"
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

# The native runner and its art: the plays' reference and the pictures the web build draws.
native_targets=(assets)
[ "$mode" = test ] && native_targets+=(whirligo)
quietly cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo || fail "the native build could not be configured"
quietly cmake --build build -j"$jobs" --target "${native_targets[@]}" || fail "the native runner or its art could not be built"

# Configured each time (cheap once done): the libraries' folder or Emscripten's cache may have moved.
configure=(cmake)
[ -f build-web/CMakeCache.txt ] || configure=(emcmake cmake -DWG_WEB=ON -DCMAKE_BUILD_TYPE=Release)
quietly "${configure[@]}" -S . -B build-web -DWG_WEB_DEPS="$deps" -DWG_EM_CACHE="$EM_CACHE" \
    -DWG_EM_NODE_PATH="$NODE_PATH" || fail "build-web could not be configured"
quietly cmake --build build-web -j"$jobs" || fail "build-web could not be built"
if [ "$mode" = page ] || [ "$mode" = serve ] || [ "$mode" = test ]; then
    quietly cmake --build build-web -j"$jobs" --target page || fail "the page could not be built"
fi
built=$(date +%s)
[ "$mode" = build ] && log "built build-web/whirligo.js in $((built - started)) s"

case $mode in
    run) exec build-web/whirligo "$@" ;;
    page) log "the page is in build-web/page/ (scripts/web.sh serve shows it)" ;;
    serve) exec python3 web/page/serve.py build-web/page "$@" ;;
    test)
        if ! ctest --test-dir build-web --output-on-failure -j"$jobs"; then
            log "the WebAssembly build's tests failed (above; ctest --test-dir build-web -R NAME runs one again)"
            exit 1
        fi
        if ! ./tests/web/page/run.sh build-web/page; then
            log "the page's tests in Chromium failed (above)"
            exit 1
        fi
        log "libraries $((deps_done - started)) s, build $((built - deps_done)) s, tests $(($(date +%s) - built)) s"
        ;;
esac
