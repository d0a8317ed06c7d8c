#!/usr/bin/env bash
# Builds the C libraries of the WebAssembly build (zlib, libpng, pixman, cairo, SQLite, pugixml)
# from Debian's source packages with Debian's emscripten, into a cache kept between runs.
#
# Usage: scripts/web_deps.sh   (prints the folder of the built libraries on its last line)
#
# Sources are fetched once with `apt-get source` at the versions pinned below and kept in
# $WHIRLIGO_WEB_CACHE (default ~/.cache/whirligo-web); the libraries are rebuilt only when a pin,
# a patch, this script or the compiler changes. Nothing else is downloaded.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

# Debian's versions of the sources (bookworm). A pin that the archive no longer carries is taken
# at the version it carries now, with a warning, and the cache keeps whichever was fetched first.
PINS=(
  zlib=1:1.2.13.dfsg-1+deb12u1
  libpng1.6=1.6.39-2+deb12u6
  pixman=0.42.2-1
  cairo=1.16.0-7
  sqlite3=3.40.1-2+deb12u2
  pugixml=1.13-0.2
)

cache=${WHIRLIGO_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/whirligo-web}
src=$cache/src
mkdir -p "$src"
jobs=$(nproc 2>/dev/null || echo 2)
log() { echo "web: $*" >&2; }

if [ "$(id -u)" -eq 0 ]; then SUDO=(); else SUDO=(sudo); fi

# --- the toolchain -------------------------------------------------------------------------------
need=(emscripten binaryen node-acorn dpkg-dev tcl xz-utils bzip2 patch make)
missing=()
for p in "${need[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  log "installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${SUDO[@]}" apt-get update -qq || log "apt-get update failed; trying with the current package lists"
  "${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
fi
command -v emcc >/dev/null || { log "emcc is missing after installing emscripten"; exit 1; }

# Debian's emscripten keeps its cache read-only under /usr/share; a writable copy lets it build
# the parts of its system library that are not prebuilt. Its tools need Debian's acorn.
export EM_CACHE=$cache/emcache
if [ ! -f "$EM_CACHE/.copied" ]; then
  rm -rf "$EM_CACHE"
  cp -r /usr/share/emscripten/cache "$EM_CACHE"
  touch "$EM_CACHE/.copied"
fi
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

# --- the sources ---------------------------------------------------------------------------------
have_source_index() { apt-cache showsrc zlib 2>/dev/null | grep -q '^Version:'; }
add_source_index() {
  log "adding Debian's source index (deb-src) beside the package index"
  "${SUDO[@]}" tee /etc/apt/sources.list.d/whirligo-src.sources >/dev/null <<'SRC'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
  "${SUDO[@]}" apt-get update -qq
}

# The upstream tarball of a source package, fetched once (Debian's own patches are not needed:
# they are about Debian's packaging and its other architectures).
orig_of() {
  local name=${1%%=*}
  ls "$src"/"${name}"_*.orig.tar.* 2>/dev/null | grep -v -- '-www\.' | head -1
}
fetch() {
  local pin=$1 name=${1%%=*}
  [ -n "$(orig_of "$pin")" ] && return 0
  have_source_index || add_source_index
  log "fetching the source of $pin"
  # apt-get may fail on a part it does not need (Debian's patch set): what counts is the tarball.
  (cd "$src" && apt-get source -qq --download-only "$pin" >/dev/null 2>&1) ||
    (cd "$src" && apt-get source -qq --download-only "$name" >/dev/null 2>&1 &&
      log "warning: $pin is no longer in the archive; took $name at its current version") || true
  [ -n "$(orig_of "$pin")" ] || { log "cannot fetch the source of $name"; exit 1; }
}
for pin in "${PINS[@]}"; do fetch "$pin"; done

# --- the build, once per recipe --------------------------------------------------------------------
key=$( { printf '%s\n' "${PINS[@]}"; emcc --version | head -1; cat "$0" web/deps/*.patch;
         for pin in "${PINS[@]}"; do basename "$(orig_of "$pin")"; done; } | sha256sum | cut -c1-16)
prefix=$cache/deps-$key
if [ -f "$prefix/.built" ]; then
  echo "$prefix"
  exit 0
fi
log "building the libraries into $prefix"
work=$cache/work-$key
rm -rf "$work" "$prefix"
mkdir -p "$work" "$prefix/lib" "$prefix/include"
unpack() {  # unpack NAME: its source tree in $work/NAME
  mkdir -p "$work/$1"
  tar -xf "$(orig_of "$1")" -C "$work/$1" --strip-components=1
}
# Every library is built with the flags below; -Wcast-function-type shows any new call through a
# pointer of the wrong type, which traps in WebAssembly.
export CFLAGS="-O2 -Wcast-function-type"
step_log() { echo "$work/$1.log"; }
run_logged() {  # run_logged NAME command... : quiet unless it fails
  local name=$1
  shift
  if ! "$@" >>"$(step_log "$name")" 2>&1; then
    log "building $name failed; the end of its log ($(step_log "$name")):"
    tail -30 "$(step_log "$name")" >&2
    exit 1
  fi
}

build_zlib() {
  local d=$work/zlib
  unpack zlib
  cd "$d"
  run_logged zlib emconfigure ./configure --static --prefix="$prefix"
  run_logged zlib emmake make -j"$jobs" libz.a
  run_logged zlib emmake make install
}

build_libpng() {
  local d=$work/libpng1.6
  unpack libpng1.6
  cd "$d"
  run_logged libpng env CPPFLAGS="-I$prefix/include" LDFLAGS="-L$prefix/lib" \
    emconfigure ./configure --host=wasm32-unknown-emscripten --disable-shared --enable-static \
    --prefix="$prefix" --disable-hardware-optimizations
  run_logged libpng emmake make -j"$jobs" libpng16.la
  run_logged libpng emmake make install-libLTLIBRARIES install-pkgincludeHEADERS \
    install-nodist_pkgincludeHEADERS
}

build_pixman() {
  local d=$work/pixman
  unpack pixman
  cd "$d"
  run_logged pixman emconfigure ./configure --host=wasm32-unknown-emscripten --disable-shared \
    --enable-static --prefix="$prefix" --disable-openmp --disable-loongson-mmi --disable-mmx \
    --disable-sse2 --disable-ssse3 --disable-vmx --disable-arm-simd --disable-arm-neon \
    --disable-arm-a64-neon --disable-arm-iwmmxt --disable-mips-dspr2 --disable-gtk \
    --disable-libpng --disable-timers
  run_logged pixman emmake make -j"$jobs" -C pixman
  run_logged pixman emmake make -C pixman install
  # Cairo's configure needs pixman's config.sub, which knows emscripten; cairo's own is older.
  cp "$d/config.sub" "$work/config.sub"
}

build_cairo() {
  local d=$work/cairo
  unpack cairo
  cd "$d"
  run_logged cairo patch -p1 -i "$root/web/deps/cairo-function-casts.patch"
  cp "$work/config.sub" build/config.sub
  # emconfigure points pkg-config at emscripten's own sysroot, so the libraries are named here.
  run_logged cairo env ax_cv_c_float_words_bigendian=no \
    png_REQUIRES=libpng png_CFLAGS="-I$prefix/include/libpng16" png_LIBS="-L$prefix/lib -lpng16 -lz" \
    pixman_CFLAGS="-I$prefix/include/pixman-1" pixman_LIBS="-L$prefix/lib -lpixman-1" \
    CPPFLAGS="-I$prefix/include" LDFLAGS="-L$prefix/lib" \
    emconfigure ./configure --host=wasm32-unknown-emscripten --disable-shared --enable-static \
    --prefix="$prefix" --disable-xlib --disable-xcb --disable-xlib-xrender --disable-ft --disable-fc \
    --disable-gobject --disable-trace --disable-interpreter --disable-script --disable-ps \
    --disable-pdf --disable-svg --enable-png --disable-full-testing --disable-gl --disable-egl \
    --disable-glx --disable-wgl --disable-quartz --disable-valgrind --disable-symbol-lookup \
    --disable-test-surfaces
  run_logged cairo emmake make -j"$jobs" -C src libcairo.la
  run_logged cairo emmake make -C src install-libLTLIBRARIES install-cairoincludeHEADERS \
    install-nodist_cairoincludeHEADERS
}

build_sqlite() {
  local d=$work/sqlite3
  unpack sqlite3
  # The amalgamation (one sqlite3.c) is made by the source tree's own tools, natively.
  mkdir -p "$d/native"
  cd "$d/native"
  run_logged sqlite ../configure
  run_logged sqlite make sqlite3.c
  run_logged sqlite emcc -O2 -c sqlite3.c -o sqlite3.o -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_THREADSAFE=0 \
    -DSQLITE_DEFAULT_MEMSTATUS=0
  run_logged sqlite emar rcs "$prefix/lib/libsqlite3.a" sqlite3.o
  cp sqlite3.h "$prefix/include/"
}

build_pugixml() {
  local d=$work/pugixml
  unpack pugixml
  cd "$d"
  run_logged pugixml em++ -O2 -c src/pugixml.cpp -o pugixml.o
  run_logged pugixml emar rcs "$prefix/lib/libpugixml.a" pugixml.o
  cp src/pugixml.hpp src/pugiconfig.hpp "$prefix/include/"
}

start=$(date +%s)
build_zlib
build_libpng
build_pixman
build_cairo
build_sqlite
build_pugixml
cd "$root"
rm -rf "$work"
touch "$prefix/.built"
log "libraries built in $(($(date +%s) - start)) s"
echo "$prefix"
