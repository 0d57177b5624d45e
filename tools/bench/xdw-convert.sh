#!/usr/bin/env bash
# Throughput of the DocuWorks convert verb against the stand-in library: a 300-page document whose page
# PDFs are single pages split from a corpus file, converted by the bridge, beside `qpdf --empty --pages`
# joining the same page PDFs. Prints the wall times, pages per second and the ratio.
#
#   bash tools/bench/xdw-convert.sh [build-dir] [rounds]
set -euo pipefail
build=${1:-build}
rounds=${2:-3}
here=$(cd "$(dirname "$0")/../.." && pwd)
corpus_file=${CORPUS_FILE:-$here/../shared/corpus/pdfs/format-corpus/027613.pdf}
pages=300

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/split"
qpdf --warning-exit-0 --split-pages "$corpus_file" "$work/split/p-%d.pdf" 2>/dev/null
mapfile -t files < <(ls "$work/split" | sort -t- -k2 -n | head -n $pages | sed "s|^|$work/split/|")
[ "${#files[@]}" -eq $pages ] || { echo "the corpus file gives fewer than $pages pages" >&2; exit 1; }

{
  printf '{"pages": ['
  for i in "${!files[@]}"; do
    [ "$i" -gt 0 ] && printf ', '
    printf '{"pdfFile": "%s"}' "${files[$i]}"
  done
  printf ']}'
} > "$work/bench.xdw"

now() { date +%s.%N; }
best_bridge=""
best_qpdf=""
for r in $(seq "$rounds"); do
  rm -f "$work/out.pdf" "$work/report.json" "$work/joined.pdf"
  t0=$(now)
  TMPDIR=$work TAVLENDO_SYSTEM_DIR=$here/$build/xdwapi-standin/full \
    "$here/$build/tavlendo-desktop" --xdw-bridge convert "$work/bench.xdw" "$work/out.pdf" "$work/report.json"
  t1=$(now)
  qpdf --warning-exit-0 --empty --pages "${files[@]}" -- "$work/joined.pdf" 2>/dev/null
  t2=$(now)
  b=$(echo "$t1 - $t0" | bc -l)
  q=$(echo "$t2 - $t1" | bc -l)
  printf 'round %d: bridge %.3f s, qpdf %.3f s\n' "$r" "$b" "$q"
  if [ -z "$best_bridge" ] || (( $(echo "$b < $best_bridge" | bc -l) )); then best_bridge=$b; fi
  if [ -z "$best_qpdf" ] || (( $(echo "$q < $best_qpdf" | bc -l) )); then best_qpdf=$q; fi
done
grep -q '"ok": true' "$work/report.json"
# Some corpus pages carry damaged content streams, which both outputs keep byte for byte: the two
# outputs must get the same verdict.
check() { qpdf --check "$1" > /dev/null 2>&1 && echo 0 || echo $?; }
echo "qpdf --check exit: bridge $(check "$work/out.pdf"), qpdf $(check "$work/joined.pdf")"
printf 'best of %d: bridge %.3f s (%.0f pages/s), qpdf --empty --pages %.3f s (%.0f pages/s), bridge/qpdf time %.2f\n' \
  "$rounds" "$best_bridge" "$(echo "$pages / $best_bridge" | bc -l)" "$best_qpdf" "$(echo "$pages / $best_qpdf" | bc -l)" \
  "$(echo "$best_bridge / $best_qpdf" | bc -l)"
echo "output sizes: bridge $(stat -c %s "$work/out.pdf") bytes, qpdf $(stat -c %s "$work/joined.pdf") bytes"
