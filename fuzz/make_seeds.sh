#!/usr/bin/env bash
# Makes the seed corpora of the fuzz targets from the test data and the
# examples: make_seeds.sh [BUILD [CORPUS]] (default build-fuzz and
# BUILD/corpus). Needs the fuzz build's fuzz_seeds and tolva.
set -euo pipefail
src="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$src/build-fuzz}" && pwd)"
corpus="${2:-$build/corpus}"
seeds="$build/fuzz/fuzz_seeds"
tolva="$build/bin/tolva"
export ASAN_OPTIONS=detect_leaks=0

mk() { mkdir -p "$corpus/$1"; echo "$corpus/$1"; }

# VORNEC: macro files to decompile; sources (after one option byte) to compile.
d=$(mk vornec_decompile)
cp "$src/examples/keys.mac" "$d/examples.mac"
cp "$src/tests/plaven/data/keys.mac" "$d/plaven.mac"
d=$(mk vornec_compile)
for f in "$src/examples/keys.txt" "$src/examples/keys.src" "$src/examples/inc.txt" \
         "$src/tests/plaven/data/keys.txt"; do
  { printf '\0'; cat "$f"; } > "$d/$(basename "$(dirname "$f")")-$(basename "$f")"
done

# PLAVEN: a macro file and a text file to merge.
d=$(mk plaven_files)
"$seeds" split "$src/tests/plaven/data/keys.mac" "$src/tests/plaven/data/keys.txt" "$d/plaven"
"$seeds" split "$src/examples/keys.mac" "$src/examples/inc.txt" "$d/examples"

# The add-ins' files.
d=$(mk korcelt_load)
cp "$src/examples/budget.cdf" "$src"/tests/korcelt/data/* "$d/"
# A field longer than the field buffer, quoted and not, before others.
{ printf '"'; printf 'q%.0s' $(seq 300); printf ',""x",3\r\n'; printf '7%.0s' $(seq 260); printf ',2\r\n'; } \
  > "$d/long-fields.cdf"
d=$(mk korshen_load)
cp "$src"/tests/korshen/data/* "$d/"
d=$(mk korshen_decode)
"$seeds" formulas "$d" "$src"/tests/korshen/data/*
d=$(mk kordave_load)
cp "$src"/tests/kordave/data/*.dbf "$d/"
d=$(mk dbase_memo)
for f in "$src"/tests/kordave/data/*.dbf; do
  "$seeds" split "$f" /dev/null "$d/$(basename "$f")"
done
# tolva's reader of the dBASE family: every table of the tests, with no
# memo file.
d=$(mk dbase_table)
for f in "$src"/tests/kordave/data/*.dbf "$src"/tests/tolva/data/dbase/*.dbf; do
  "$seeds" split "$f" /dev/null "$d/$(basename "$f")"
done
# Delimited text: a byte choosing the delimiter (0: guessed) and code page.
d=$(mk csv_dialect)
printf '\0Name;Price;Date\nM\303\274ller;3,50;01.02.2024\n' > "$d/semicolons"
printf '\0a\tb\n1\t2\n' > "$d/tabs"
printf '\020a;b\n\374;1\n' > "$d/latin1"
printf '\002"a,b",c\n1,2\n' > "$d/semicolon-given"
printf '\0a|b\n"x|y"|2\n' > "$d/bars"
d=$(mk korbalt_import)
"$seeds" korbalt "$d"

# SORRAN: the example help file.
d=$(mk sorran_help)
cp "$src/examples/help/TOLVA.HLP" "$d/example.hlp"

# tolva import: what dump prints for the example sheets.
d=$(mk tolva_import)
"$tolva" dump "$src/examples/budget.cdf" > "$d/budget.jsonl"
for f in "$src"/tests/korshen/data/*; do
  "$tolva" dump "$f" > "$d/$(basename "$f").jsonl" || true
done
# tolva's CSV reader: a code page byte, then what dump --csv prints.
d=$(mk csv_read)
{ printf '\0'; "$tolva" dump --csv "$src/examples/budget.cdf"; } > "$d/budget.csv"
{ printf '\0'; "$tolva" dump --csv "$src/examples/people.dbf"; } > "$d/people.csv"
{ printf '\3'; "$tolva" dump --csv --formula-text "$src/examples/budget.wks"; } > "$d/budget.wks.csv"
# A field of more than a cell's room, and a quote never closed.
{ printf '\0a,"'; printf 'h%.0s' $(seq 1100); printf '",2\n"open\nrest\n'; } > "$d/long-open.csv"
# The .xlsx writer's formulas: the host code of the worksheets' formulas,
# from their dumps (the "code" member in hex).
d=$(mk xlsx_formula)
for f in "$src"/tests/korshen/data/* "$src/examples/korbalt/QR9-F03.DAT"; do
  "$tolva" dump "$f" 2>/dev/null | grep -o '"code":"[0-9a-f]*"' | cut -d'"' -f4 |
    while read -r hex; do printf '%s00' "$hex" | xxd -r -p > "$d/$(printf '%s' "$hex" | md5sum | cut -c1-12)"; done || true
done
# The engine: an order byte, then the same formula codes, each with its
# NUL, three to an input.
d=$(mk calc_engine)
set -- "$corpus"/xlsx_formula/*
while [ $# -gt 0 ]; do
  { printf '\1'; cat "$1" "${2:-/dev/null}" "${3:-/dev/null}"; } > "$d/$(basename "$1")"
  shift; [ $# -gt 0 ] && shift; [ $# -gt 0 ] && shift
done
echo "seeds in $corpus"
