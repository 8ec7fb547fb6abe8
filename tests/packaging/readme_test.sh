#!/usr/bin/env bash
# readme_test.sh SOURCE BIN [XLSX]
#
# Runs every command block of README.md (indented four spaces, or fenced
# with ```) as a user would paste it: in order, each from the top directory
# of a scratch copy of the source tree whose build/bin holds the programs,
# with them on PATH; then the blocks of examples/help/README.md from that
# directory. A block is left out when the line before it is
# "<!-- not run: REASON -->" (synopses, the editor, the test run itself),
# and, with XLSX 0 (a build without libxlsxwriter), when it writes .xlsx.
# The build of the first command is not repeated: cmake is a no-op here,
# and install-deps.sh only lists what is missing.
# Files the examples put in /tmp go to a scratch /tmp instead. Afterwards
# the example files are as shipped: the help file's commands rebuild its
# screens, TOLVA.HLP and TOLVA.TXT byte for byte.
set -euo pipefail
source_dir=$1
bin=$2
xlsx=${3:-1}
command -v python3 >/dev/null 2>&1 || { echo "python3 is not installed"; exit 77; }

scratch=$(mktemp -d "${TMPDIR:-/tmp}/readme_test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
top=$scratch/src
mkdir -p "$top/build" "$scratch/tmp"
cp -r "$source_dir/README.md" "$source_dir/examples" "$source_dir/docs" "$top/"
ln -s "$bin" "$top/build/bin"
# The install script only lists what is missing here; it installs nothing.
printf '#!/bin/sh\nexec bash "%s/install-deps.sh" --check\n' "$source_dir" >"$top/install-deps.sh"
chmod +x "$top/install-deps.sh"

# The blocks, each followed by a line holding only "@@end@@".
extract() {
  awk '
    function flush() {
      if (n > 0 && !skip) { for (i = 1; i <= n; i++) print lines[i]; print "@@end@@" }
      n = 0; skip = 0
    }
    /^```/ {
      if (fenced) { fenced = 0; flush() } else { fenced = 1; skip = marked; n = 0 }
      marked = 0; next
    }
    fenced { lines[++n] = $0; next }
    /^    / && (inblock || blank) {
      if (!inblock) { skip = marked; n = 0 }
      inblock = 1; sub(/^    /, ""); lines[++n] = $0; next
    }
    /^<!-- not run:/ { marked = 1; next }
    {
      if (inblock) flush()
      inblock = 0; blank = ($0 ~ /^[ \t]*$/); if (!blank) marked = 0
    }
    END { if (inblock) flush() }
  ' "$1"
}

run_block() {
  local dir=$1/
  if [ "$xlsx" = 0 ] && [[ $block == *.xlsx* ]]; then
    left_out=$((left_out + 1))
    return
  fi
  count=$((count + 1))
  local script=${block//\/tmp\//$scratch\/tmp\/}
  local output
  if ! output=$(cd "$dir" && PATH="$top/build/bin:$PATH" bash -e -o pipefail -c \
    "cmake() { :; }; $script" 2>&1 </dev/null); then
    echo "example $count of ${dir#"$top"/}README.md failed:" >&2
    echo "$block" >&2
    echo "--- its output:" >&2
    echo "$output" >&2
    exit 1
  fi
}

run_file() {
  local dir=$1 line
  block=""
  while IFS= read -r line; do
    if [ "$line" = "@@end@@" ]; then
      run_block "$dir"
      block=""
    else
      block+="$line"$'\n'
    fi
  done < <(extract "$dir/README.md")
}

count=0
left_out=0
run_file "$top"
readme_blocks=$count
[ "$readme_blocks" -gt 0 ] || { echo "no command block found in README.md" >&2; exit 1; }
run_file "$top/examples/help"
diff -r "$source_dir/examples" "$top/examples" ||
  { echo "the examples changed the shipped example files" >&2; exit 1; }
echo "$readme_blocks README examples ran, $((count - readme_blocks)) of examples/help"
if [ "$left_out" -gt 0 ]; then
  echo "$left_out left out: they write .xlsx, which this build does not"
fi
