#!/usr/bin/env bash
# Runs every benchmark program in the given folder and ends with their summary lines:
#   NAME: VALUE UNIT        a figure
#   NAME ratio: X.XX        times faster than its reference, measured side by side in the same run
set -euo pipefail
dir="${1:-build/release/bench}"
summary=$(mktemp)
output=$(mktemp)
trap 'rm -f "$summary" "$output"' EXIT
status=0
found=0
for exe in "$dir"/bench_*; do
  [ -x "$exe" ] || continue
  found=1
  echo "== $(basename "$exe")"
  # Shown as it runs and kept for the summary.
  if ! "$exe" --benchmark_min_time=0.2 2>&1 | tee "$output"; then
    echo "bench: $(basename "$exe") failed" >&2
    status=1
  fi
  # The console reporter's colour codes go first (one sticks to the front of the first summary
  # line); a name is anything up to the colon (names have spaces, '+' and ',' in them).
  lines=$(sed 's/\x1b\[[0-9;]*m//g' "$output" |
    grep -E '^[A-Za-z][^:]*: -?[0-9][0-9.]*( [A-Za-z/%]+)?$' || true)
  if [ -z "$lines" ]; then
    echo "bench: $(basename "$exe") printed no summary line" >&2
    status=1
  else
    printf '%s\n' "$lines" >> "$summary"
  fi
done
if [ "$found" -eq 0 ]; then
  echo "bench: no benchmark programs in $dir" >&2
  status=1
fi
echo
echo "== summary"
cat "$summary"
exit $status
