#!/usr/bin/env bash
# Builds the Debian package (scripts/package-deb.sh) and tries it: with TH_DEB_INSTALL=1 (CI,
# as root) it installs it with apt, as a user would, and removes it at the end; otherwise it
# asks apt whether its dependencies can be met and unpacks it into a temporary folder. Then
# the installed window starts, transhoralis tells its version, exports the installed sample
# and imports a demo timetable, the manual page opens, and the desktop entry finds its icon.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TH_DEB_BUILD_DIR:-$root/build-deb}"
"$root/scripts/package-deb.sh"
version="$(sed -n 's/^project(TransHoralisQuelva VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
deb="$(ls "$root/dist/transhoralis_${version}_"*.deb)"
tmp="$(mktemp -d)"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
log="$tmp/apt.log"
fail() {
  echo "test-deb.sh: $*" >&2
  exit 1
}

if [ "${TH_DEB_INSTALL:-0}" = "1" ]; then
  echo "== Instalación con apt de $(basename "$deb")"
  trap '$sudo apt-get remove -y transhoralis >/dev/null 2>&1 || true; rm -rf "$tmp"' EXIT
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "$deb" >"$log" 2>&1 ||
    { cat "$log" >&2; fail "apt-get install ha fallado"; }
  prefix=""
  man_page=(man transhoralis)
else
  echo "== Dependencias del paquete (apt-get install --simulate) y contenido desempaquetado"
  trap 'rm -rf "$tmp"' EXIT
  apt-get install --simulate "$deb" >"$log" 2>&1 || { cat "$log" >&2; fail "dependencias sin resolver"; }
  dpkg-deb -x "$deb" "$tmp/root"
  prefix="$tmp/root"
  man_page=(man -l "$prefix/usr/share/man/man1/transhoralis.1.gz")
fi

bin="$prefix/usr/bin"
[ -x "$bin/TransHoralisQuelva" ] || fail "falta la ventana en usr/bin"
# The window starts (off screen) and waits for its user: still running after a few seconds.
status=0
QT_QPA_PLATFORM=offscreen timeout 5 "$bin/TransHoralisQuelva" >/dev/null 2>"$tmp/err" || status=$?
[ "$status" -eq 124 ] || { cat "$tmp/err" >&2; fail "la ventana no arranca (salida $status)"; }
[ "$("$bin/transhoralis" --version)" = "transhoralis (TransHoralisQuelva) $version" ] ||
  fail "transhoralis --version no dice $version"

work="$tmp/HTEMP"
mkdir -p "$work"
cp "$prefix/usr/share/doc/transhoralis/ejemplos/ies-sierra-de-la-vega.xml" "$tmp/"
"$bin/transhoralis" export -w "$work" "$tmp/ies-sierra-de-la-vega.xml" >/dev/null 2>"$tmp/err" ||
  { cat "$tmp/err" >&2; fail "la exportación del ejemplo ha fallado"; }
"$build/bin/horalia-demo-soluc" -w "$work" >/dev/null
"$bin/transhoralis" import -w "$work" "$tmp/ies-sierra-de-la-vega.xml" >/dev/null 2>"$tmp/err" ||
  { cat "$tmp/err" >&2; fail "la importación del ejemplo ha fallado"; }
grep -q "<SALIDAS" "$tmp/ResultadoHoralisies-sierra-de-la-vega.xml" || fail "resultado sin SALIDAS"

MANWIDTH=100 "${man_page[@]}" 2>/dev/null | grep -q "transhoralis export" || fail "man transhoralis no muestra la ayuda"

desktop="$prefix/usr/share/applications/transhoralisquelva.desktop"
[ -f "$desktop" ] || fail "falta la entrada de escritorio"
icon="$(sed -n 's/^Icon=//p' "$desktop")"
for size in 16x16 32x32 48x48 256x256 scalable; do
  ls "$prefix/usr/share/icons/hicolor/$size/apps/$icon".* >/dev/null 2>&1 ||
    fail "falta el icono $size de $icon"
done
echo "== El paquete funciona: ventana, versión, exportación, importación, manual, entrada de escritorio"
