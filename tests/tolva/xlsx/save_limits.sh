#!/bin/sh
# An .xlsx save under the limits a machine imposes, for the tests of tolva's
# writer: save_limits.sh TOLVA INPUT CELLS MODE SIZE...
#   MODE file-size   each SIZE a file-size limit (ulimit -f, in KiB), with
#                    SIGXFSZ ignored so that the writes fail with EFBIG
#   MODE tmpdir      each SIZE the KiB of a file system mounted as TMPDIR
#   MODE target      each SIZE the KiB of a file system holding the target
# (the last two in a mount namespace of their own, which needs root). Every
# run must either exit 0 with a whole workbook of CELLS cells in place, or
# exit 1 with a reason, the old target untouched and no temporary file left.
# Prints one line a run ("SIZE ok" or "SIZE failed: REASON") and a line
# beginning with "BAD" for each run that did neither.
set -u
tolva="$1" input="$2" cells="$3" mode="$4"
shift 4
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir "$work/fs" "$work/tmp"
for size in "$@"; do
  target="$work/out.xlsx" tmp="$work/tmp"
  case "$mode" in
    file-size) limit="ulimit -f $size" ;;
    tmpdir) mount -t tmpfs -o "size=${size}k" tmpfs "$work/fs" || exit 2; tmp="$work/fs"; limit=: ;;
    target) mount -t tmpfs -o "size=${size}k" tmpfs "$work/fs" || exit 2; target="$work/fs/out.xlsx"; limit=: ;;
  esac
  echo old > "$target"
  sh -c "trap '' XFSZ; $limit; TMPDIR='$tmp' exec '$tolva' convert -q '$input' '$target'" \
    > "$work/err" 2>&1
  rc=$?
  scratch="$(ls -A "$tmp")"
  left="$(ls -A "$(dirname "$target")" | grep -v '^out.xlsx$' | grep -v '^fs$' | grep -v '^err$' | grep -v '^tmp$')"
  if [ "$rc" = 0 ]; then
    if python3 - "$target" "$cells" <<'EOF'; then echo "$size ok"; else echo "BAD $size: exit 0 with a damaged workbook"; fi
import sys, zipfile
book = zipfile.ZipFile(sys.argv[1])
assert book.testzip() is None
sheet = book.read("xl/worksheets/sheet1.xml").decode()
assert sheet.count('<c r="') == int(sys.argv[2]) and sheet.endswith("</worksheet>")
EOF
  elif [ "$rc" = 1 ] && [ "$(cat "$target")" = old ] && grep -q "cannot write" "$work/err"; then
    echo "$size failed: $(cat "$work/err")"
  else
    echo "BAD $size: exit $rc, target $(head -c 3 "$target"), $(cat "$work/err")"
  fi
  [ -n "$left" ] && echo "BAD $size: left beside the target: $left"
  [ -n "$scratch" ] && echo "BAD $size: left in TMPDIR: $scratch"
  [ "$mode" != file-size ] && umount "$work/fs"
done
exit 0
