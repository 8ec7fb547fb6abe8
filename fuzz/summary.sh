#!/usr/bin/env bash
# The figures of the fuzz runs as Markdown table rows, one per log in
# BUILD/logs (default build-fuzz): summary.sh [BUILD].
set -euo pipefail
src="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$src/build-fuzz}"
echo "| run | executions | exec/s | coverage at start → end (edges) | features | corpus | max len | peak RSS | result |"
echo "|---|---|---|---|---|---|---|---|---|"
for f in "$build"/logs/*.log; do
  run=$(basename "$f" .log)
  init=$(grep -m1 -E 'INITED cov:' "$f" | sed -E 's/.*cov: ([0-9]+).*/\1/' || true)
  last=$(grep -E '^#[0-9]+.*cov:' "$f" | tail -n 1)
  cov=$(sed -E 's/.*cov: ([0-9]+).*/\1/' <<<"$last")
  ft=$(sed -E 's/.*ft: ([0-9]+).*/\1/' <<<"$last")
  corp=$(sed -E 's/.*corp: ([0-9]+\/[0-9A-Za-z]+).*/\1/' <<<"$last")
  lim=$(sed -nE 's/.*lim: ([0-9]+).*/\1/p' <<<"$last")
  n=$(awk '/stat::number_of_executed_units/ {print $2}' "$f")
  rate=$(awk '/stat::average_exec_per_sec/ {print $2}' "$f")
  rss=$(awk '/stat::peak_rss_mb/ {print $2}' "$f")
  result="clean"
  grep -q 'ERROR: libFuzzer: timeout' "$f" && result="timeout"
  grep -q -E 'ERROR: (AddressSanitizer|LeakSanitizer|libFuzzer: deadly)|runtime error:' "$f" && result="crash"
  echo "| $run | $n | $rate | ${init:-?} → $cov | $ft | $corp | ${lim:-} | $rss MB | $result |"
done
