#!/usr/bin/env bash
# Runs the Linux and the Windows programs (the latter under wine) on the same documents and
# compares what they write byte for byte: the eight tables, the demo SOLUC, the result
# document, the import's report, `dump` of every table and `check`'s findings. A document
# that fails must fail alike (same exit code, same messages). Also runs the Windows programs
# in a work folder and on a document named outside the ANSI code page, and compares the two
# programs' --version with the version of CMakeLists.txt.
#   compare_outputs.sh LINUX_BIN WINDOWS_BIN [COUNT]
set -euo pipefail
linux="$1"
windows="$2"
count="${3:-8}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export WINEDEBUG="${WINEDEBUG:--all}"

python3 "$here/make_documents.py" "$root/samples/ies-sierra-de-la-vega.xml" "$scratch/docs" "$count"

failures=0
fail() { echo "DIFERENCIA: $*" >&2; failures=$((failures + 1)); }

# Runs one side: export, check, demo timetable, import with report, dump of each table.
# Every command's exit code and output are kept in $out/log.
run_side() {
  local side="$1" bin="$2" document="$3" out="$4" exe="" run=()
  if [ "$side" = windows ]; then exe=".exe"; run=(wine); fi
  mkdir -p "$out/work" "$out/docs"
  cp "$document" "$out/docs/doc.xml"
  local w="$out/work" d="$out/docs/doc.xml" report="$out/docs/informe.txt"
  if [ "$side" = windows ]; then w="Z:$w"; d="Z:$d"; report="Z:$report"; fi
  {
    echo "== check"; "${run[@]}" "$bin/transhoralis$exe" check "$d" 2>&1 && echo "rc 0" || echo "rc $?"
    echo "== export"; "${run[@]}" "$bin/transhoralis$exe" export -w "$w" "$d" 2>&1 && echo "rc 0" || echo "rc $?"
    echo "== soluc"; "${run[@]}" "$bin/horalia-demo-soluc$exe" -w "$w" 2>&1 && echo "rc 0" || echo "rc $?"
    echo "== import"; "${run[@]}" "$bin/transhoralis$exe" import -w "$w" --report "$report" "$d" 2>&1 && echo "rc 0" || echo "rc $?"
    for table in ASIGNOMT ASIGNOMT2 PROFT AULAT CURSOST GRUPOST ASIGT DIASHORAST SOLUC; do
      echo "== dump $table"; "${run[@]}" "$bin/transhoralis$exe" dump -w "$w" "$table" 2>&1 && echo "rc 0" || echo "rc $?"
    done
  } >"$out/log" 2>&1
  # Paths differ by side; nothing else may.
  sed -i -e "s#Z:$out#@#g" -e "s#$out#@#g" -e 's#\\#/#g' "$out/log"
}

# Differences between the two sides' folders for one document, one line each.
differences() {
  local name="$1" file
  cmp -s "$scratch/linux/$name/log" "$scratch/windows/$name/log" || echo "$name: salida de las órdenes"
  for file in $(cd "$scratch/linux/$name" && find work docs -type f | sort); do
    cmp -s "$scratch/linux/$name/$file" "$scratch/windows/$name/$file" || echo "$name: $file"
  done
  [ "$(cd "$scratch/windows/$name" && find work docs -type f | sort)" = \
    "$(cd "$scratch/linux/$name" && find work docs -type f | sort)" ] || echo "$name: archivos distintos"
}

for document in "$scratch"/docs/*.xml; do
  name="$(basename "$document")"
  run_side linux "$linux" "$document" "$scratch/linux/$name"
  run_side windows "$windows" "$document" "$scratch/windows/$name"
  found="$(differences "$name")"
  if [ -n "$found" ]; then
    # Under a loaded machine wine has been seen to lose a program's run now and then: a
    # difference counts only when a second run of both sides shows it again.
    echo "$name: repetido tras una diferencia" >&2
    rm -rf "$scratch/linux/$name" "$scratch/windows/$name"
    run_side linux "$linux" "$document" "$scratch/linux/$name"
    run_side windows "$windows" "$document" "$scratch/windows/$name"
    found="$(differences "$name")"
  fi
  if [ -n "$found" ]; then
    while read -r line; do fail "$line"; done <<<"$found"
    diff "$scratch/linux/$name/log" "$scratch/windows/$name/log" | head -n 20 >&2 || true
  fi
  echo "$name: $(grep -c '^rc 0' "$scratch/linux/$name/log") órdenes, $(find "$scratch/linux/$name/work" -name '*.DBF' | wc -l) tablas"
done

# A work folder and a document named outside the ANSI code page.
unicode="$scratch/Łódź κόσμος"
unicode_round() {
  rm -rf "$unicode"
  mkdir -p "$unicode/HTEMP" "$unicode/quelva"
  cp "$root/samples/ies-sierra-de-la-vega.xml" "$unicode/quelva/Año ŁÓDŹ.xml"
  wine "$windows/transhoralis.exe" export -w "Z:$unicode/HTEMP" "Z:$unicode/quelva/Año ŁÓDŹ.xml" >"$scratch/u.log" 2>&1 &&
    wine "$windows/horalia-demo-soluc.exe" -w "Z:$unicode/HTEMP" >>"$scratch/u.log" 2>&1 &&
    HTEMP="Z:$unicode/HTEMP" wine "$windows/transhoralis.exe" import "Z:$unicode/quelva/Año ŁÓDŹ.xml" >>"$scratch/u.log" 2>&1 &&
    [ -f "$unicode/quelva/ResultadoHoralisAño ŁÓDŹ.xml" ] && [ "$(ls "$unicode/HTEMP" | wc -l)" -eq 9 ]
}
# As above, a run that wine lost counts only when a second round loses it again.
if unicode_round || { echo "carpeta con nombres fuera del código ANSI: repetido" >&2 && unicode_round; }; then
  echo "carpeta y documento con nombres fuera del código ANSI: bien"
else
  fail "carpeta y documento con nombres fuera del código ANSI"
  cat "$scratch/u.log" >&2
fi

# Both programs tell the same version, the one of CMakeLists.txt.
version="$(sed -n 's/^project(TransHoralisQuelva VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
linux_version="$("$linux/transhoralis" --version 2>&1 || true)"
windows_version="$(wine "$windows/transhoralis.exe" --version 2>&1 | tr -d '\r' || true)"
if [ "$linux_version" = "transhoralis (TransHoralisQuelva) $version" ] &&
   [ "$windows_version" = "$linux_version" ]; then
  echo "versión $version en los dos: bien"
else
  fail "versión: '$linux_version' en Linux, '$windows_version' en Windows, $version en CMakeLists.txt"
fi

if [ "$failures" -ne 0 ]; then
  echo "compare_outputs.sh: $failures diferencias entre Linux y Windows" >&2
  exit 1
fi
echo "Linux y Windows escriben los mismos bytes."
