#!/usr/bin/env bash
# Builds the libraries the browser build links (zlib, libspng, FreeType, Bullet, SDL2) for
# WebAssembly from Debian's own source packages, Debian's patches applied, pinned to the versions
# below, into build/web-deps/prefix. Emscripten's ports download at build time; these do not.
# Cached: the sources in build/web-deps/src, and a library whose stamp holds its pinned version is
# not built again.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/build/web-deps"
src="$out/src"
prefix="$out/prefix"
export NODE_PATH=/usr/share/nodejs
jobs="${JOBS:-$(nproc)}"

# name  Debian version (the source package with Debian's own patches applied)
packages=(
  "zlib 1:1.2.13.dfsg-1"
  "libspng 0.7.3-3"
  "freetype 2.12.1+dfsg-5+deb12u4"
  "bullet 3.24+dfsg-2"
  "libsdl2 2.26.5+dfsg-1"
)

ensure_deb_src() {
  if apt-get source --print-uris -qq zlib >/dev/null 2>&1; then return; fi
  echo "web-deps: adding a deb-src line for Debian's archive"
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  "${sudo[@]}" tee /etc/apt/sources.list.d/jellymould-src.sources >/dev/null <<'SRC'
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
  "${sudo[@]}" apt-get update -qq
}

fetch() { # name version -> prints the unpacked, patched folder
  local name="$1" version="$2"
  local plain="${version#*:}" # file names carry no epoch
  local dsc="$src/${name}_${plain}.dsc" dir="$src/$name-$plain"
  mkdir -p "$src"
  if [ ! -f "$dsc" ]; then
    # apt checks the files against the archive's signed index.
    if ! (cd "$src" && apt-get source -qq --download-only "$name=$version" >"$src/$name.fetch.log" 2>&1); then
      cat "$src/$name.fetch.log" >&2
      echo "web-deps: Debian's archive has no $name $version; pin the version it has in scripts/web-deps.sh" >&2
      exit 1
    fi
  fi
  if [ ! -d "$dir" ]; then
    dpkg-source -x "$dsc" "$dir" >"$src/$name.unpack.log" 2>&1 || { cat "$src/$name.unpack.log" >&2; exit 1; }
  fi
  echo "$dir"
}

# A library is built again when its pinned version changes.
stamp() { [ "$(cat "$prefix/.built-$1" 2>/dev/null)" = "$2" ]; }
done_stamp() { echo "$2" >"$prefix/.built-$1"; }

build_zlib() {
  local dir="$1"
  # What zlib's ./configure does for a POSIX target: unistd.h and stdarg.h are there (so z_off_t is
  # 64-bit off_t for the library and its users alike).
  sed -e 's|^#ifdef HAVE_UNISTD_H .*|#if 1|' -e 's|^#ifdef HAVE_STDARG_H .*|#if 1|' \
    "$dir/zconf.h.in" >"$dir/zconf.h"
  mkdir -p "$dir/o"
  local f
  for f in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate \
           inftrees trees uncompr zutil; do
    emcc -O2 -I"$dir" -c "$dir/$f.c" -o "$dir/o/$f.o"
  done
  emar rcs "$prefix/lib/libz.a" "$dir"/o/*.o
  cp "$dir/zlib.h" "$dir/zconf.h" "$prefix/include/"
}

build_libspng() {
  local dir="$1"
  emcc -O2 -DSPNG_STATIC -I"$prefix/include" -c "$dir/spng/spng.c" -o "$dir/spng.o"
  emar rcs "$prefix/lib/libspng.a" "$dir/spng.o"
  cp "$dir/spng/spng.h" "$prefix/include/"
}

build_cmake() { # dir args...
  local dir="$1"; shift
  emcmake cmake -S "$dir" -B "$dir/build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" "$@" >"$dir/configure.log" 2>&1 ||
    { tail -30 "$dir/configure.log"; exit 1; }
  cmake --build "$dir/build" -j "$jobs" >"$dir/build.log" 2>&1 || { tail -30 "$dir/build.log"; exit 1; }
  cmake --install "$dir/build" >/dev/null
}

build_freetype() {
  build_cmake "$1" -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_BROTLI=ON \
    -DFT_DISABLE_PNG=ON -DFT_REQUIRE_ZLIB=ON -DZLIB_LIBRARY="$prefix/lib/libz.a" \
    -DZLIB_INCLUDE_DIR="$prefix/include"
}

build_bullet() {
  build_cmake "$1" -DBUILD_SHARED_LIBS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF \
    -DBUILD_BULLET2_DEMOS=OFF -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF \
    -DINSTALL_LIBS=ON -DUSE_GRAPHICAL_BENCHMARK=OFF -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF
}

build_libsdl2() {
  build_cmake "$1" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_PTHREADS=OFF \
    -DSDL_THREADS=OFF
}

main() {
  command -v emcc >/dev/null || { echo "web-deps: emcc not found (install emscripten)" >&2; exit 1; }
  mkdir -p "$prefix/lib" "$prefix/include"
  ensure_deb_src
  local entry name version dir
  for entry in "${packages[@]}"; do
    read -r name version <<<"$entry"
    if stamp "$name" "$version"; then continue; fi
    dir="$(fetch "$name" "$version")"
    echo "web-deps: building $name $version"
    "build_$name" "$dir"
    done_stamp "$name" "$version"
  done
  echo "web-deps: ready in $prefix"
}

main "$@"
