#!/bin/bash
# Save benchmark of KORSHEN: `tolva convert` of the load benchmark's
# 8192 x 20 sheet from .CDF to .WK1 and back, and a .WK1 to .WK1 round trip
# that carries its formulas, beside a reader no one here wrote (libwps's
# wks2csv) on the file we wrote.
#
#   bench/korshen/save.sh [BUILD_DIR]     (default: build)
#
# Each command runs three times; the best wall-clock time is printed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
tolva=$(cd "$build" && pwd)/bin/tolva
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$here/make_sheet.py" "$work/BENCH.WK1"
cd "$work"
"$tolva" convert BENCH.WK1 BENCH.CDF > /dev/null
echo "sheet: 8192 x 20 cells; .WK1 $(stat -c %s BENCH.WK1) bytes, .CDF $(stat -c %s bench.cdf) bytes"

best() {
  local label=$1
  shift
  local best_ms=""
  for _ in 1 2 3; do
    local start end ms
    start=$(date +%s%N)
    "$@" > /dev/null 2>&1 || { echo "$label: failed"; return; }
    end=$(date +%s%N)
    ms=$(( (end - start) / 1000000 ))
    if [[ -z $best_ms || $ms -lt $best_ms ]]; then best_ms=$ms; fi
  done
  printf '%-34s %6d ms\n' "$label" "$best_ms"
}

best "tolva convert .CDF to .WK1" "$tolva" convert BENCH.CDF OUT.WK1
best "tolva convert .WK1 back to .CDF" "$tolva" convert OUT.WK1 BACK.CDF
best "tolva convert .WK1 to .WK1" "$tolva" convert BENCH.WK1 AGAIN.WK1
echo "written: out.wk1 $(stat -c %s out.wk1) bytes, again.wk1 $(stat -c %s again.wk1) bytes"
if command -v wks2csv > /dev/null; then best "wks2csv (libwps) of again.wk1" wks2csv again.wk1; fi
if command -v ssconvert > /dev/null; then
  best "ssconvert of again.wk1 (gnumeric)" ssconvert again.wk1 again.csv
fi
