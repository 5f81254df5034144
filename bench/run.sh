#!/usr/bin/env bash
# Runs every benchmark program in the given folder and ends with their summary lines:
#   NAME: VALUE UNIT        a figure
#   NAME ratio: X.XX        times faster than its reference, measured side by side in the same run
set -euo pipefail
dir="${1:-build/release/bench}"
summary=$(mktemp)
trap 'rm -f "$summary"' EXIT
status=0
for exe in "$dir"/bench_*; do
  [ -x "$exe" ] || continue
  echo "== $(basename "$exe")"
  if ! "$exe" --benchmark_min_time=0.2 | tee /dev/stderr | grep -E '^[A-Za-z0-9_ .()/-]+( ratio)?: [-0-9.]+( [A-Za-z/%]+)?$' >> "$summary"; then
    echo "bench: $(basename "$exe") failed" >&2
    status=1
  fi
done 2>&1
echo
echo "== summary"
cat "$summary"
exit $status
