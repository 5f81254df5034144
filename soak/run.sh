#!/usr/bin/env bash
# The save soak (`make soak`): the real game killed during its saves, a corruption sweep of the
# store, then resident memory over 100 levels played by the scripted player in one run. One summary
# line per part; non-zero exit on any failure.
#   SOAK_CYCLES  kills (default 1000), run SOAK_LANES at a time (default: a third of the cores)
#   SOAK_LEVELS  scripted levels (default 100)
#   SOAK_HOLD    the scripted player's inject holds, as a fraction of its usual time (default 0.25:
#                every level is still played through, with less dye per point)
#   usage: soak/run.sh BUILD_DIR      (BUILD_DIR holds soak/soak_saves and app/jellymould)
set -uo pipefail
build="${1:-build/release}"
cycles="${SOAK_CYCLES:-1000}"
lanes="${SOAK_LANES:-$(($(nproc) / 3 > 0 ? $(nproc) / 3 : 1))}"
levels_wanted="${SOAK_LEVELS:-100}"
hold="${SOAK_HOLD:-0.25}"
export LP_NUM_THREADS="${LP_NUM_THREADS:-4}" # llvmpipe would otherwise take every core
driver="$build/soak/soak_saves"
game="$build/app/jellymould"
work="$build/soak-work"
rm -rf "$work"
mkdir -p "$work"
status=0
summary=()
# Headless, reproducible, and the screen drawn only now and then: nothing reads it.
headless=(--headless --fixed-dt 0.02 --quality low)

echo "== the game killed during its saves ($cycles cycles, $lanes at a time)"
start=$SECONDS
line=$(LP_NUM_THREADS=1 "$driver" kills "$work/kills" "$cycles" "$lanes" "$game" "${headless[@]}" \
  --draw-every 1000 | tail -1) || status=1
summary+=("${line:-soak kills: did not finish}")
echo "$line ($((SECONDS - start)) s)"

echo "== corruption sweep of the store"
start=$SECONDS
line=$("$driver" sweep "$work/sweep" | tail -1) || status=1
summary+=("${line:-soak sweep: did not finish}")
echo "$line ($((SECONDS - start)) s)"

echo "== memory over $levels_wanted levels"
start=$SECONDS
data="$work/memory"
mkdir -p "$data"
log="$work/memory.log"
samples="$work/memory.rss" # one line a level: level, resident kB (smaps_rollup), seconds, name
"$game" "${headless[@]}" --draw-every 50 --seed 1 --autoplay-levels "$levels_wanted" --autoplay-hold "$hold" \
  --data-dir "$data" >"$log" 2>&1 &
pid=$!
: >"$samples"
seen=0
# The resident set is read as each level's result is logged.
while kill -0 "$pid" 2>/dev/null; do
  levels=$(grep -c 'autoplay: .* stars=' "$log" 2>/dev/null || true)
  if [ "${levels:-0}" -gt "$seen" ]; then
    rss=$(awk '/^Rss:/ {print $2}' "/proc/$pid/smaps_rollup" 2>/dev/null || true)
    name=$(grep 'autoplay: .* stars=' "$log" | tail -1 | awk '{print $2}')
    [ -n "$rss" ] && echo "$levels $rss $((SECONDS - start)) $name" >>"$samples"
    seen=$levels
  fi
  sleep 0.5
done
wait "$pid"
code=$?
levels=$(grep -c 'autoplay: .* stars=' "$log" || true)
# The levels that warm up first: ten, or the whole first round of the level list when it is longer
# (the first result of each level stays in the record, with its picture, for the rest of the run).
after=$((levels_wanted >= 20 ? 10 : levels_wanted / 2))
line=$(awk -v levels="$levels" -v wanted="$levels_wanted" -v code="$code" -v after="$after" \
  -v seconds="$((SECONDS - start))" '
  { rss[$1] = $2; if (!round && ($4 in seen)) round = $1 - 1; seen[$4] = 1 }
  END {
    if (round > after) after = round
    for (i = after; i <= levels; ++i) if (i in rss) { if (!base) base = rss[i]; if (rss[i] > peak) peak = rss[i] }
    if (!base || levels < wanted || code != 0) {
      printf "soak memory: %d of %d levels played (exit %d); FAILED\n", levels, wanted, code; exit 1 }
    growth = 100.0 * (peak - base) / base
    first = ""; last = ""
    # (The last level may have no sample: the game quits right after it.)
    for (i = 1; i <= 10 && i <= levels; ++i) if (i in rss) first = first sprintf(" %.0f", rss[i] / 1024)
    for (i = levels - 9; i <= levels; ++i) if (i >= 1 && (i in rss)) last = last sprintf(" %.0f", rss[i] / 1024)
    printf "soak memory: %d levels in %d s, %.0f MB after level %d, at most %.0f MB later (%+.1f %%)%s\n",
      levels, seconds, base / 1024, after, peak / 1024, growth, growth <= 5 ? "" : "; FAILED (more than 5 %)"
    printf "  resident MB, first ten levels:%s; last ten:%s\n", first, last > "/dev/stderr"
    exit growth <= 5 ? 0 : 1
  }' "$samples") || status=1
summary+=("$line")

echo
printf '%s\n' "${summary[@]}"
exit $status
