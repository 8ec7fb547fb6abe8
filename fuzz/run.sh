#!/usr/bin/env bash
# Runs one fuzz target: run.sh TARGET [SECONDS [BUILD]] (default 240 seconds,
# build-fuzz). The corpus it grows is BUILD/runs/TARGET (started from the
# seeds in BUILD/corpus/TARGET, see make_seeds.sh), findings go to
# BUILD/artifacts/TARGET/ and the log to BUILD/logs/TARGET.log. MAX_LEN=N
# lets inputs grow to N bytes (libFuzzer's default stops near the largest
# seed), for the capacities of the bigger buffers; LOG=NAME names the log.
# fuzz/TARGET.dict, when there is one, is the target's dictionary.
set -euo pipefail
src="$(cd "$(dirname "$0")/.." && pwd)"
target="$1"
seconds="${2:-240}"
build="$(cd "${3:-$src/build-fuzz}" && pwd)"
mkdir -p "$build/runs/$target" "$build/artifacts/$target" "$build/logs" "$build/corpus/$target"
extra=()
[ -n "${MAX_LEN:-}" ] && extra+=(-max_len="$MAX_LEN" -len_control=0)
# A dictionary of the format's words, where there is one.
[ -f "$src/fuzz/$target.dict" ] && extra+=(-dict="$src/fuzz/$target.dict")
# The target works in a directory of its own, removed at the end.
work="$build/work/$target.$$"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
status=0
TMPDIR="$work" "$build/fuzz/${target}_fuzz" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 \
  -print_final_stats=1 "${extra[@]}" -artifact_prefix="$build/artifacts/$target/" \
  "$build/runs/$target" "$build/corpus/$target" > "$build/logs/${LOG:-$target}.log" 2>&1 || status=$?
exit "$status"
