#!/usr/bin/env bash
# Runs every fuzz target in the given folder for FUZZ_SECONDS each (default 40) on a copy of its
# seed corpus (fuzz/corpus/<name>/), so the repository's seeds stay as they are. Inputs that crash,
# hang or blow the memory limit are kept in build/fuzz/crashes/<name>/; turn each into a regression
# test. Ends with one line per target, "fuzz NAME: N runs, K crashes", and exits non-zero on any crash.
set -uo pipefail
dir="${1:-build/fuzz/fuzz}"
seconds="${FUZZ_SECONDS:-40}"
here="$(cd "$(dirname "$0")" && pwd)"
crashes="$(dirname "$dir")/crashes"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
summary=()
status=0
found=0
for exe in "$dir"/fuzz_*; do
  [ -x "$exe" ] || continue
  found=1
  name=$(basename "$exe")
  name=${name#fuzz_}
  corpus="$work/$name"
  mkdir -p "$corpus" "$crashes/$name"
  [ -d "$here/corpus/$name" ] && cp "$here/corpus/$name"/* "$corpus"/ 2>/dev/null
  echo "== fuzz $name for ${seconds}s"
  log="$work/$name.log"
  touch "$log.start"
  "$exe" -max_total_time="$seconds" -print_final_stats=1 -timeout=10 -rss_limit_mb=2560 -max_len=65536 \
    -artifact_prefix="$crashes/$name/" "$corpus" >"$log" 2>&1
  code=$?
  runs=$(grep -E '^stat::number_of_executed_units:' "$log" | awk '{print $2}' | tail -1)
  runs=${runs:-0}
  found_crashes=$(find "$crashes/$name" -type f -newer "$log.start" 2>/dev/null | wc -l)
  if [ "$code" -ne 0 ]; then
    [ "$found_crashes" -eq 0 ] && found_crashes=1
    status=1
    grep -E 'ERROR|SUMMARY|broken invariant|Test unit written' "$log" | head -5
  fi
  summary+=("fuzz $name: $runs runs, $found_crashes crashes")
done
if [ "$found" -eq 0 ]; then
  echo "fuzz: no fuzz targets in $dir" >&2
  exit 1
fi
echo
printf '%s\n' "${summary[@]}"
exit $status
