#!/usr/bin/env bash
# Builds for Windows (scripts/build-windows.sh) and runs the Windows tests under wine, for both
# architectures: 32-bit (i686, build-windows-win32/) and 64-bit (x86-64, build-windows/).
#
# One architecture (TH_WINDOWS_FULL, by default win32: the build that the timetable program
# starts) gets the full suite: the test programs through ctest, a byte-for-byte comparison of
# the Windows and Linux programs on the sample and on generated documents (the Linux programs
# from build/, built here when missing), the native window's end-to-end test under Xvfb and
# its DPI test. The other gets a smoke run: its programs only, the same comparison on the
# sample in its four encodings (export, import, the tables and the result against Linux's
# bytes, --version), and the window's hosted runs (its exit, an export started by the host).
#   scripts/test-windows.sh                          # win32 in full, win64 smoke
#   TH_WINDOWS_FULL=win64 scripts/test-windows.sh    # the other way round
#   TH_WINDOWS_ARCHS=win64 scripts/test-windows.sh   # one architecture only
#   TH_WINDOWS_FULL=all scripts/test-windows.sh      # the full suite on both
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
linux_build="${TH_LINUX_BUILD_DIR:-$root/build}"
archs="${TH_WINDOWS_ARCHS:-win32 win64}"
full="${TH_WINDOWS_FULL:-win32}"
# shellcheck source=wine-prefix.sh
source "$root/scripts/wine-prefix.sh"

build_dir_of() {
  case "$1" in
    win64) echo "$root/build-windows" ;;
    win32) echo "$root/build-windows-win32" ;;
    *) echo "test-windows.sh: arquitectura desconocida \"$1\" (win32, win64)" >&2; return 1 ;;
  esac
}

linux_programs() {
  if [ ! -x "$linux_build/bin/transhoralis" ] || [ ! -x "$linux_build/bin/horalia-demo-soluc" ]; then
    cmake -S "$root" -B "$linux_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTH_BUILD_TESTS=OFF >/dev/null
    cmake --build "$linux_build" -j2 --target transhoralis horalia-demo-soluc
  fi
}

# An X display for the test programs that make windows (they are never shown).
xvfb_for_ctest() {
  local fd_file
  fd_file="$(mktemp)"
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fd_file" >/dev/null 2>&1 &
  ctest_xvfb=$!
  local i
  for ((i = 0; i < 100; i++)); do
    [ -s "$fd_file" ] && break
    sleep 0.1
  done
  DISPLAY=":$(head -n 1 "$fd_file")"
  export DISPLAY
  rm -f "$fd_file"
}
stop_xvfb() {
  if [ -n "${ctest_xvfb:-}" ]; then
    kill "$ctest_xvfb" 2>/dev/null || true
    wait "$ctest_xvfb" 2>/dev/null || true
    ctest_xvfb=""
  fi
}
cleanup() {
  th_wine_prefix_stop
  stop_xvfb
}
trap cleanup EXIT

test_arch() {
  local arch="$1" mode="$2" build
  build="$(build_dir_of "$arch")"
  local started=$SECONDS
  echo "==== Windows $arch: $([ "$mode" = full ] && echo "todas las pruebas" || echo "prueba de humo")"
  if [ "$mode" = full ]; then
    TH_WINDOWS_ARCH="$arch" TH_WINDOWS_BUILD_DIR="$build" TH_WINDOWS_TESTS=ON "$root/scripts/build-windows.sh"
  else
    TH_WINDOWS_ARCH="$arch" TH_WINDOWS_BUILD_DIR="$build" TH_WINDOWS_TESTS=OFF "$root/scripts/build-windows.sh"
  fi

  # One wine prefix per build, its server kept running: otherwise every test would start
  # wine's services anew, and the first of them holds ctest's output pipes for minutes. The
  # display comes first: wine's desktop, started with the server, keeps the display it found.
  if [ "$mode" = full ]; then xvfb_for_ctest; fi
  th_wine_prefix "$build"

  if [ "$mode" = full ]; then
    echo "== Pruebas de Windows ($arch) bajo wine"
    ctest --test-dir "$build" --output-on-failure -j2
  fi
  th_wine_prefix_stop
  stop_xvfb
  unset DISPLAY

  echo "== Linux frente a Windows ($arch)"
  th_wine_prefix "$build"
  linux_programs
  local documents=0
  [ "$mode" = full ] && documents="${TH_COMPARE_DOCUMENTS:-8}"
  "$root/tests/windows/compare_outputs.sh" "$linux_build/bin" "$build/bin" "$documents"
  th_wine_prefix_stop

  echo "== La ventana de Windows ($arch), de principio a fin (wine en Xvfb)"
  if [ "$mode" = full ]; then
    "$root/tests/win32_window/hosted_window_test.sh" "$build"
    "$root/tests/win32_window/dpi_window_test.sh" "$build"
  else
    TH_WINDOW_CASES="salir exportacion" "$root/tests/win32_window/hosted_window_test.sh" "$build"
  fi
  echo "==== Windows $arch: bien ($((SECONDS - started)) s)"
}

for arch in $archs; do
  build_dir_of "$arch" >/dev/null
  if [ "$full" = all ] || [ "$full" = "$arch" ]; then
    test_arch "$arch" full
  else
    test_arch "$arch" smoke
  fi
done
