#!/bin/sh
# tolva convert of a generated 100,000-cell .CDF file, beside gnumeric's
# ssconvert converting the same sheet as CSV. Best of 5 runs each.
# Usage: bench/tolva/run.sh [BUILD_DIR]   (default: build)
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
tolva=$(cd "$build" && pwd)/bin/tolva
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$here/make_cdf.py" 10000 10 "$work/sheet.cdf" "$work/sheet.csv"

best() {  # best wall time in seconds of 5 runs of "$@"
  b=""
  for i in 1 2 3 4 5; do
    s=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    e=$(date +%s.%N)
    t=$(echo "$e - $s" | bc)
    if [ -z "$b" ] || [ "$(echo "$t < $b" | bc)" = 1 ]; then b=$t; fi
  done
  echo "$b"
}

cd "$work"
echo "input: 100000 cells, $(wc -c < sheet.cdf) bytes"
"$tolva" convert sheet.cdf out.cdf
echo "tolva convert sheet.cdf out.cdf: $(best "$tolva" convert sheet.cdf out.cdf) s"
if command -v ssconvert >/dev/null 2>&1; then
  echo "ssconvert sheet.csv out.csv: $(best ssconvert sheet.csv out.csv) s"
else
  echo "ssconvert: not installed (Debian package gnumeric)"
fi
