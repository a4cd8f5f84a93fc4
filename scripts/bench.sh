#!/usr/bin/env bash
# Builds the benchmarks (Release, build-bench/) and runs the scaling benchmark of the export
# and import runs with the document in UTF-8, ISO-8859-1 and UTF-16, each run against its
# floor (the document parsed into a tree plus the run's own output saved). Every size of every
# encoding is validated (the tables read back, the result parsed whole with a block per
# teacher and an entry per lesson); the tables must be the same bytes in every encoding. Prints
# one table of all of it; each encoding's full report is kept in build-bench/.
#
# Arguments go to scale_bench (e.g. --sizes 1,10 --repeat 1). TH_BENCH_ENCODINGS chooses the
# encodings ("UTF-8 UTF-16"); TH_MICRO=1 also runs the short-code micro-benchmarks.
#
# Then the timetable solution grows alone: the district at 100x with 10, 20 and 40 lessons per
# teacher (250,000 to 1,000,000 SOLUC records), imported in UTF-8, to show the import's time
# and memory against the number of lessons. TH_BENCH_LESSONS chooses the lessons per teacher
# ("10 40"); an empty TH_BENCH_LESSONS leaves this part out.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TH_BENCH_BUILD_DIR:-$root/build-bench}"
jobs="${TH_JOBS:-2}"
encodings="${TH_BENCH_ENCODINGS:-UTF-8 ISO-8859-1 UTF-16}"

cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=Release \
  -DTH_BUILD_BENCHMARKS=ON \
  -DTH_BUILD_TESTS=OFF >"$build.configure.log" 2>&1 || { cat "$build.configure.log"; exit 1; }
cmake --build "$build" -j "$jobs" --target scale_bench >/dev/null
if [[ "${TH_MICRO:-0}" == "1" && -n "$(cmake --build "$build" --target help | grep -o short_code_bench || true)" ]]; then
  cmake --build "$build" -j "$jobs" --target short_code_bench
  "$build/bin/short_code_bench"
fi

status=0
summary="$build/bench-summary.txt"
: >"$summary"
for encoding in $encodings; do
  log="$build/bench-$encoding.log"
  echo "== $encoding (informe completo: $log)"
  if ! "$build/bin/scale_bench" --encoding "$encoding" "$@" >"$log" 2>&1; then
    status=1
    tail -5 "$log"
  fi
  grep '^SUMMARY ' "$log" >>"$summary" || true
done

cpu="$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ *//')"
echo
echo "Medido en: $cpu, $(nproc) núcleos, $(free -g | awk '/^Mem:/ {print $2}') GB; $(date -u +%Y-%m-%d)"
echo
awk '
  BEGIN {
    printf "| encoding   | scale | doc MB | run    | time s | floor s | ratio | peak MB | valid |\n"
    printf "|------------|------:|-------:|--------|-------:|--------:|------:|--------:|-------|\n"
  }
  {
    printf "| %-10s | %4sx | %6s | %-6s | %6s | %7s | %4sx | %7s | %-5s |\n",
           $2, $3, $10, $4, $5, $6, $7, $8, $11
    if ($11 != "ok") bad = 1
    if ($4 == "export") {
      if (($3 in fnv) && fnv[$3] != $12) differ = differ " " $3 "x"
      fnv[$3] = $12
    }
  }
  END {
    if (differ != "") { print "\nLas tablas difieren entre codificaciones en:" differ; exit 1 }
    if (bad) { print "\nHay resultados no válidos"; exit 1 }
    if (NR > 0) print "\nLas tablas son los mismos bytes en todas las codificaciones."
  }' "$summary" || status=1

lessons="${TH_BENCH_LESSONS-10 20 40}"
if [[ -n "$lessons" ]]; then
  soluc="$build/bench-soluc-summary.txt"
  : >"$soluc"
  for per in $lessons; do
    log="$build/bench-soluc-$per.log"
    echo
    echo "== SOLUC de $per lecciones por profesor (informe completo: $log)"
    if ! "$build/bin/scale_bench" --encoding UTF-8 --sizes 100 --repeat 1 --lessons "$per" \
      >"$log" 2>&1; then
      status=1
      tail -5 "$log"
    fi
    grep '^SUMMARY UTF-8 100 import ' "$log" | sed "s/^/$per /" >>"$soluc" || true
  done
  echo
  awk '
    BEGIN {
      printf "| lessons/teacher | lessons   | import s | s per 100,000 | peak MB | valid |\n"
      printf "|----------------:|----------:|---------:|--------------:|--------:|-------|\n"
    }
    {
      printf "| %15s | %9s | %8s | %13.3f | %7s | %-5s |\n", $1, $14, $6, $6 * 100000 / $14, $9, $12
      if ($12 != "ok") bad = 1
    }
    END { if (bad) { print "\nHay resultados no válidos"; exit 1 } }' "$soluc" || status=1
fi
exit "$status"
