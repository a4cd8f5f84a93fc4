#!/usr/bin/env bash
# Packs the Windows programs into dist/TransHoralisQuelva-<version>-win32.zip (32-bit, i686)
# and dist/TransHoralisQuelva-<version>-win64.zip (64-bit, x86-64): the window, the command
# line, LEEME.txt and the third-party notices. Builds first (scripts/build-windows.sh, without
# tests; build-windows-win32/ and build-windows/) unless TH_PACKAGE_SKIP_BUILD=1. Refuses
# programs of the wrong machine type, without their version information or manifest, or that
# would need a DLL that is not part of Windows.
#   scripts/package-windows.sh                         # both zips
#   TH_WINDOWS_ARCHS=win32 scripts/package-windows.sh  # one of them
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
version="$(sed -n 's/^project(TransHoralisQuelva VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
programs=(TransHoralisQuelva.exe transhoralis.exe)

package_arch() {
  local arch="$1" build triple machine
  case "$arch" in
    win64) build="$root/build-windows" triple=x86_64-w64-mingw32 machine="pei-x86-64" ;;
    win32) build="$root/build-windows-win32" triple=i686-w64-mingw32 machine="pei-i386" ;;
    *) echo "package-windows.sh: arquitectura desconocida \"$arch\" (win32, win64)" >&2; exit 2 ;;
  esac
  local deps="$build/deps"
  if [ "${TH_PACKAGE_SKIP_BUILD:-0}" != "1" ]; then
    TH_WINDOWS_ARCH="$arch" TH_WINDOWS_BUILD_DIR="$build" TH_WINDOWS_TESTS="${TH_WINDOWS_TESTS:-OFF}" \
      "$root/scripts/build-windows.sh"
  fi
  local name="TransHoralisQuelva-$version-$arch"
  local program dll resources

  # The machine type of the architecture: a 64-bit program would not start on 32-bit Windows.
  for program in "${programs[@]}"; do
    [ -f "$build/bin/$program" ] || { echo "package-windows.sh: falta $build/bin/$program" >&2; exit 1; }
    if ! "$triple-objdump" -f "$build/bin/$program" | grep -q "file format $machine\$"; then
      echo "package-windows.sh: $program no es un programa $machine" >&2
      exit 1
    fi
  done

  # DLLs every Windows has; anything else beside the programs would be missing on a user's PC.
  local system_dlls
  system_dlls='^(kernel32|user32|gdi32|comdlg32|comctl32|shell32|advapi32|ole32|oleaut32|msvcrt|ws2_32|bcrypt|ucrtbase|api-ms-win-.*)\.dll$'
  for program in "${programs[@]}"; do
    [ -f "$build/bin/$program" ] || { echo "package-windows.sh: falta $build/bin/$program" >&2; exit 1; }
    while read -r dll; do
      if ! echo "$dll" | tr '[:upper:]' '[:lower:]' | grep -qE "$system_dlls"; then
        echo "package-windows.sh: $program necesita $dll, que no es parte de Windows" >&2
        exit 1
      fi
    done < <("$triple-objdump" -p "$build/bin/$program" | sed -n 's/^[[:space:]]*DLL Name: //p')
  done

  # Every program carries the version of CMakeLists.txt and its manifest; the window its icon.
  # windres reads the resources back from the program itself.
  resource_missing() {
    echo "package-windows.sh: $1 no lleva $2" >&2
    exit 1
  }
  for program in "${programs[@]}"; do
    resources="$("$triple-windres" -J coff -O rc -i "$build/bin/$program")"
    grep -qF "VALUE \"FileVersion\", \"$version\"" <<<"$resources" ||
      resource_missing "$program" "la versión $version"
    grep -qF "VALUE \"ProductVersion\", \"$version\"" <<<"$resources" ||
      resource_missing "$program" "la versión de producto $version"
    grep -qF "VALUE \"FileDescription\"" <<<"$resources" || resource_missing "$program" "descripción"
    grep -qF 'supportedOS Id=""{35138b9a-5d96-4fbd-8e2d-a2440225f93a}""' <<<"$resources" ||
      resource_missing "$program" "un manifiesto para Windows 7 a 11"
    grep -qF 'supportedOS Id=""{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}""' <<<"$resources" ||
      resource_missing "$program" "un manifiesto para Windows 10 y 11"
  done
  local gui_resources
  gui_resources="$("$triple-windres" -J coff -O rc -i "$build/bin/TransHoralisQuelva.exe")"
  grep -q "RT_GROUP_ICON" <<<"$gui_resources" || resource_missing TransHoralisQuelva.exe "icono"
  grep -qF 'name=""Microsoft.Windows.Common-Controls"" version=""6.0.0.0""' <<<"$gui_resources" ||
    resource_missing TransHoralisQuelva.exe "los controles comunes 6"
  grep -qF '<longPathAware' <<<"$("$triple-windres" -J coff -O rc -i "$build/bin/transhoralis.exe")" ||
    resource_missing transhoralis.exe "longPathAware"
  # The status file beside a 32-bit window under Program Files goes to the user's virtual
  # store, where the 32-bit timetable program reads it: only without an execution level.
  if [ "$arch" = win32 ] && grep -q '<requestedExecutionLevel' <<<"$gui_resources"; then
    echo "package-windows.sh: el manifiesto de TransHoralisQuelva.exe de 32 bits pide un nivel de ejecución" >&2
    exit 1
  fi

  local stage
  stage="$(mktemp -d)"
  mkdir -p "$stage/$name"
  # Shipped without their symbol tables.
  for program in "${programs[@]}"; do
    "$triple-strip" -o "$stage/$name/$program" "$build/bin/$program"
  done
  # Windows' own editors expect CRLF line ends.
  sed 's/$/\r/' "$root/packaging/windows/LEEME.txt" >"$stage/$name/LEEME.txt"
  local notices
  notices="$(find "$deps/src" -maxdepth 2 -name Copyright -path '*libxml2-*' | head -n 1)"
  [ -n "$notices" ] || { echo "package-windows.sh: no se encuentra la licencia de libxml2" >&2; exit 1; }
  {
    printf 'TransHoralisQuelva lleva dentro libxml2 %s, con esta licencia:\n\n' "2.9.14"
    cat "$notices"
  } | sed 's/$/\r/' >"$stage/$name/AVISOS-TERCEROS.txt"
  mkdir -p "$root/dist"
  rm -f "$root/dist/$name.zip"
  (cd "$stage" && zip -q -r -X "$root/dist/$name.zip" "$name")
  echo "dist/$name.zip"
  unzip -l "$root/dist/$name.zip"
  rm -rf "$stage"
}

for arch in ${TH_WINDOWS_ARCHS:-win32 win64}; do
  package_arch "$arch"
done
