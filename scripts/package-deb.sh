#!/usr/bin/env bash
# Builds the Debian package dist/transhoralis_<version>_<arch>.deb: a release build in
# build-deb/ (TH_DEB_BUILD_DIR), installed under /usr, packed by cpack with the dependencies
# dpkg-shlibdeps reads from the programs. Installs the build's Debian packages first.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TH_DEB_BUILD_DIR:-$root/build-deb}"
"$root/scripts/install-deps.sh"
mkdir -p "$build"
log="$build/package-deb.log"
echo "== Paquete de Debian: compilación en $build (registro en $log)"
if ! {
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTH_BUILD_TESTS=OFF \
    -DCMAKE_INSTALL_PREFIX=/usr &&
    cmake --build "$build" -j "${TH_JOBS:-2}" &&
    (cd "$build" && cpack -G DEB)
} >"$log" 2>&1; then
  echo "Error: no se ha podido hacer el paquete. Últimas líneas de $log:" >&2
  tail -n 30 "$log" >&2
  exit 1
fi
version="$(sed -n 's/^project(TransHoralisQuelva VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
deb="$(ls "$build/dist/transhoralis_${version}_"*.deb)"
mkdir -p "$root/dist"
cp "$deb" "$root/dist/"
echo "dist/$(basename "$deb")"
dpkg-deb -f "$root/dist/$(basename "$deb")" Package Version Architecture Depends Recommends
