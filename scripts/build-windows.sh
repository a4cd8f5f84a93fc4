#!/usr/bin/env bash
# Cross-builds the command line, the window and the demo tool for Windows with MinGW-w64, for
# one architecture: TH_WINDOWS_ARCH=win64 (x86-64, the default) into build-windows/, or
# TH_WINDOWS_ARCH=win32 (i686) into build-windows-win32/ (programs in bin/;
# compile_commands.json, with which scripts/tidy.sh checks the Windows-only sources). Installs
# what it needs (MinGW-w64, wine with its 32-bit part to run the tests), builds libxml2 2.9.14
# from Debian's source package as a static library without iconv and GoogleTest from the
# sources Debian's googletest package installs, both into the build's deps/ (kept between
# runs). The tests' wine prefix is the build's wine/ (scripts/wine-prefix.sh).
#   scripts/build-windows.sh                         # 64-bit, tests included
#   TH_WINDOWS_ARCH=win32 scripts/build-windows.sh   # 32-bit
#   TH_WINDOWS_TESTS=OFF scripts/build-windows.sh    # programs only
#   TH_WINDOWS_BUILD_DIR=... / TH_WINDOWS_DEPS_DIR=...  # another build folder; libxml2 and
#                                                    # GoogleTest built elsewhere (same arch)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=apt-packages.sh
source "$root/scripts/apt-packages.sh"
# shellcheck source=wine-prefix.sh
source "$root/scripts/wine-prefix.sh"
arch="${TH_WINDOWS_ARCH:-win64}"
case "$arch" in
  win64)
    toolchain="$root/cmake/mingw-w64-x86_64.cmake"
    default_build="$root/build-windows" compilers=(gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix) ;;
  win32)
    toolchain="$root/cmake/mingw-w64-i686.cmake"
    default_build="$root/build-windows-win32" compilers=(gcc-mingw-w64-i686-posix g++-mingw-w64-i686-posix) ;;
  *)
    echo "build-windows.sh: TH_WINDOWS_ARCH debe ser win32 o win64, no \"$arch\"" >&2
    exit 2 ;;
esac
build="${TH_WINDOWS_BUILD_DIR:-$default_build}"
deps="${TH_WINDOWS_DEPS_DIR:-$build/deps}"
prefix="$deps/prefix"
jobs="${TH_JOBS:-2}"
tests="${TH_WINDOWS_TESTS:-ON}"

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi

# wine32 (Debian's i386 architecture) runs the 32-bit programs; the 64-bit prefix needs it
# from the start (scripts/wine-prefix.sh), so both builds install it.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  echo "== Arquitectura i386 de Debian, para wine32"
  $sudo dpkg --add-architecture i386
fi
packages=(cmake ninja-build pkg-config dpkg-dev googletest mingw-w64 "${compilers[@]}"
          wine wine32:i386 wine64 xvfb xdotool zip fonts-wine fonts-liberation)
th_install_packages "windows-$arch" "${packages[@]}"

# Source packages come from the same archives as the machine's binary packages: a deb-src
# entry is derived from each of its own apt sources.
ensure_deb_src() {
  if apt-get source --print-uris libxml2 2>/dev/null | grep -q "libxml2_.*\.dsc"; then return; fi
  local list=/etc/apt/sources.list.d/transhoralis-deb-src.list
  local tmp
  tmp="$(mktemp)"
  {
    # One-line sources: "deb [options] URI suite components".
    grep -hE '^[[:space:]]*deb[[:space:]]' /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
      grep -v 'transhoralis-deb-src' | sed -E 's/^[[:space:]]*deb[[:space:]]/deb-src /' || true
    # deb822 sources: every stanza whose Types include "deb".
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] || continue
      awk '
        function flush() {
          if (types ~ /(^|[[:space:]])deb([[:space:]]|$)/ && uris != "" && enabled != "no") {
            n = split(uris, u, /[[:space:]]+/); m = split(suites, s, /[[:space:]]+/)
            for (i = 1; i <= n; i++) for (j = 1; j <= m; j++)
              if (u[i] != "" && s[j] != "")
                printf "deb-src %s%s %s %s\n", (signed != "" ? "[signed-by=" signed "] " : ""), u[i], s[j], comps
          }
          types = uris = suites = comps = signed = enabled = ""
        }
        /^[[:space:]]*$/ { flush(); next }
        /^#/ { next }
        { key = tolower($1); sub(/:$/, "", key); $1 = ""; sub(/^[[:space:]]+/, "")
          if (key == "types") types = $0; else if (key == "uris") uris = $0
          else if (key == "suites") suites = $0; else if (key == "components") comps = $0
          else if (key == "signed-by") signed = $0; else if (key == "enabled") enabled = tolower($0) }
        END { flush() }' "$f"
    done
  } | sort -u >"$tmp"
  if [ ! -s "$tmp" ]; then
    echo "build-windows.sh: no hay fuentes de apt de las que derivar una entrada deb-src" >&2
    exit 1
  fi
  $sudo install -m 644 "$tmp" "$list"
  rm -f "$tmp"
  $sudo apt-get update -qq
}

build_libxml2() {
  [ -f "$prefix/lib/libxml2.a" ] && return
  ensure_deb_src
  local src="$deps/src"
  rm -rf "$src" && mkdir -p "$src"
  (cd "$src" && apt-get source -qq libxml2=2.9.14* >/dev/null 2>&1 || apt-get source -qq libxml2 >/dev/null)
  local dir
  dir="$(find "$src" -maxdepth 1 -type d -name 'libxml2-*' | head -n 1)"
  if [ -z "$dir" ]; then
    echo "build-windows.sh: no se pudo obtener el paquete fuente de libxml2" >&2
    exit 1
  fi
  cmake -S "$dir" -B "$deps/libxml2-build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DBUILD_SHARED_LIBS=OFF -DLIBXML2_WITH_ICONV=OFF -DLIBXML2_WITH_ICU=OFF \
    -DLIBXML2_WITH_PYTHON=OFF -DLIBXML2_WITH_LZMA=OFF -DLIBXML2_WITH_ZLIB=OFF \
    -DLIBXML2_WITH_PROGRAMS=OFF -DLIBXML2_WITH_TESTS=OFF -DLIBXML2_WITH_HTTP=OFF \
    -DLIBXML2_WITH_FTP=OFF -DLIBXML2_WITH_MODULES=OFF >/dev/null
  cmake --build "$deps/libxml2-build" -j "$jobs" >/dev/null
  cmake --install "$deps/libxml2-build" >/dev/null
}

build_googletest() {
  [ -f "$prefix/lib/libgtest.a" ] && return
  cmake -S /usr/src/googletest -B "$deps/googletest-build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -Dgtest_disable_pthreads=OFF >/dev/null
  cmake --build "$deps/googletest-build" -j "$jobs" >/dev/null
  cmake --install "$deps/googletest-build" >/dev/null
}

mkdir -p "$deps"
echo "== libxml2 (estática, sin iconv)"
build_libxml2
if [ "$tests" = "ON" ]; then
  echo "== GoogleTest"
  build_googletest
fi

echo "== TransHoralisQuelva para Windows ($arch) en $build"
if [ "$tests" = "ON" ]; then
  # ctest's test discovery runs the test programs under wine while building.
  th_wine_prefix "$build"
  trap th_wine_prefix_stop EXIT
fi
# The host's libxml-2.0.pc must not be found: only the cross prefix counts.
export PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig"
export PKG_CONFIG_PATH=""
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_FIND_PACKAGE_PREFER_CONFIG=ON \
  -DTH_BUILD_TESTS="$tests" -DTH_BUILD_GUI=OFF -DTH_WERROR=ON >/dev/null
cmake --build "$build" -j "$jobs"
ls -l "$build/bin/"*.exe
