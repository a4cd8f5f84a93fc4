#!/usr/bin/env bash
# Runs a Windows program under wine for ctest: the command line is wine and its arguments.
#
# Wine now and then ends a process with a segmentation fault after the program has done all
# its work: a test program that printed its whole summary, every test passed or skipped, and
# then died on the way out (about one program in several hundred, never the same test). When
# a test program's own summary says so, its verdict stands and the crash is only reported on
# standard error. Any other outcome, a crash before the summary or a failed test among them,
# is the program's own.
set -u
out="$(mktemp)"
trap 'rm -f "$out"' EXIT
"$@" >"$out"
status=$?
cat "$out"
if [ "$status" -ge 128 ] &&
  grep -q '^\[==========\] .* ran\.' "$out" &&
  grep -q '^\[  PASSED  \]' "$out" &&
  ! grep -q '^\[  FAILED  \]' "$out"; then
  echo "wine-test-run.sh: el programa terminó con el estado $status después de informar de que todas sus pruebas pasaron; se toma su informe" >&2
  exit 0
fi
exit "$status"
