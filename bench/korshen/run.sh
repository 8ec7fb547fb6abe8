#!/bin/bash
# Load benchmark of KORSHEN: `tolva dump` and `tolva convert` to .CDF of a
# generated worksheet of 8192 rows x 20 columns with a formula in every fifth
# cell, beside two other readers of the format on the same file.
#
#   bench/korshen/run.sh [BUILD_DIR]     (default: build)
#
# Each command runs three times; the best wall-clock time is printed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
tolva=$(cd "$build" && pwd)/bin/tolva
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$here/make_sheet.py" "$work/BENCH.WK1"
echo "file: $(stat -c %s "$work/BENCH.WK1") bytes, 8192 x 20 cells"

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
  printf '%-28s %6d ms\n' "$label" "$best_ms"
}

cd "$work"
best "tolva dump" "$tolva" dump BENCH.WK1
best "tolva convert to .CDF" "$tolva" convert BENCH.WK1 BENCH.CDF
if command -v wks2csv > /dev/null; then best "wks2csv (libwps)" wks2csv BENCH.WK1; fi
if command -v ssconvert > /dev/null; then
  best "ssconvert to .csv (gnumeric)" ssconvert BENCH.WK1 bench.csv
fi
