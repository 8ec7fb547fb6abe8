#!/usr/bin/env bash
# Runs one fuzz target: run.sh TARGET [SECONDS [BUILD]] (default 240 seconds,
# build-fuzz). The corpus it grows is BUILD/runs/TARGET (started from the
# seeds in BUILD/corpus/TARGET, see make_seeds.sh), findings go to
# BUILD/artifacts/TARGET/ and the log to BUILD/logs/TARGET.log.
set -euo pipefail
src="$(cd "$(dirname "$0")/.." && pwd)"
target="$1"
seconds="${2:-240}"
build="$(cd "${3:-$src/build-fuzz}" && pwd)"
mkdir -p "$build/runs/$target" "$build/artifacts/$target" "$build/logs" "$build/corpus/$target"
exec "$build/fuzz/${target}_fuzz" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 \
  -print_final_stats=1 -artifact_prefix="$build/artifacts/$target/" \
  "$build/runs/$target" "$build/corpus/$target" > "$build/logs/$target.log" 2>&1
