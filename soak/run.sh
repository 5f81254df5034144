#!/usr/bin/env bash
# The save soak (`make soak`): the real game killed during its saves, a corruption sweep of the
# store, and resident memory over 100 levels played by the scripted player in one run. The memory
# run is the longest part: it starts first and runs beside the other two, which are niced so that
# it keeps its share of the cores. One summary line per part, in that order; non-zero exit on any
# failure.
#   SOAK_CYCLES  kills (default 1000), run SOAK_LANES at a time (default: a third of the cores)
#   SOAK_LEVELS  scripted levels (default 100)
#   SOAK_HOLD    the scripted player's inject holds, as a fraction of its usual time (default 0.25:
#                every level is still played through, with less dye per point)
#   SOAK_DT      the fixed frame time of the games (default 0.04: 25 frames a second, where the
#                painter runs its lightest quality level, as on a slow device; every level still
#                ends at three stars)
#   SOAK_MEMORY_SECONDS  the memory run is stopped and fails after this long (default 1500)
#   usage: soak/run.sh BUILD_DIR      (BUILD_DIR holds soak/soak_saves and app/jellymould)
set -uo pipefail
build="${1:-build/release}"
cycles="${SOAK_CYCLES:-1000}"
lanes="${SOAK_LANES:-$(($(nproc) / 3 > 0 ? $(nproc) / 3 : 1))}"
levels_wanted="${SOAK_LEVELS:-100}"
hold="${SOAK_HOLD:-0.25}"
dt="${SOAK_DT:-0.04}"
memory_limit="${SOAK_MEMORY_SECONDS:-1500}"
export LP_NUM_THREADS="${LP_NUM_THREADS:-4}" # llvmpipe would otherwise take every core
driver="$build/soak/soak_saves"
game="$build/app/jellymould"
work="$build/soak-work"
rm -rf "$work"
mkdir -p "$work"
status=0
summary=()
# Headless, reproducible, and the screen drawn only now and then: nothing reads it.
headless=(--headless --quality low)

# The memory run: one process, the resident set logged by the game itself between levels (as
# the next level starts, and at the end), so every sample is taken at the same point of a level.
echo "== memory over $levels_wanted levels (beside the other parts)"
memory_start=$SECONDS
data="$work/memory"
mkdir -p "$data"
log="$work/memory.log"
LP_NUM_THREADS="${SOAK_MEMORY_LP:-3}" timeout --signal=KILL "$memory_limit" "$game" "${headless[@]}" \
  --fixed-dt "$dt" --draw-every 50 --seed 1 --autoplay-levels "$levels_wanted" --autoplay-hold "$hold" \
  --data-dir "$data" >"$log" 2>&1 &
memory_pid=$!

echo "== the game killed during its saves ($cycles cycles, $lanes at a time)"
start=$SECONDS
line=$(LP_NUM_THREADS=1 nice -n 10 "$driver" kills "$work/kills" "$cycles" "$lanes" "$game" "${headless[@]}" \
  --fixed-dt "$dt" --draw-every 1000 | tail -1) || status=1
summary+=("${line:-soak kills: did not finish}")
echo "$line ($((SECONDS - start)) s)"

echo "== corruption sweep of the store"
start=$SECONDS
line=$(nice -n 10 "$driver" sweep "$work/sweep" | tail -1) || status=1
summary+=("${line:-soak sweep: did not finish}")
echo "$line ($((SECONDS - start)) s)"

wait "$memory_pid"
code=$?
seconds=$((SECONDS - memory_start))
samples="$work/memory.rss" # one line a level: level, resident kB, stars, name
awk '/autoplay: .* stars=/ { split($3, s, "="); stars[++n] = s[2]; name[n] = $2 }
  /autoplay: resident .* kB after .* levels/ { print $6, $3, stars[$6], name[$6] }' "$log" >"$samples"
levels=$(grep -c 'autoplay: .* stars=' "$log" || true)
three=$(grep -c 'autoplay: .* stars=3 ' "$log" || true)
# The warm-up: the first ten levels, or the whole first round of the level list where that is
# longer. Each level's first result stays in the record, with its picture, for the rest of the run,
# so the resident set rightly grows until every level has been played once; from then on each
# result replaces one of the same level and nothing more may stay behind.
# Levels differ by several per cent in what they hold when they end, so each later sample is
# compared with the same level's first sample after the warm-up (the next round), and growth over a
# round shows wherever in the list it happens. A run too short for a second round after the
# warm-up compares with the sample at the end of the warm-up instead.
after=$((levels_wanted >= 20 ? 10 : levels_wanted / 2))
line=$(awk -v levels="$levels" -v three="$three" -v wanted="$levels_wanted" -v code="$code" -v after="$after" \
  -v seconds="$seconds" '
  { rss[$1] = $2; name[$1] = $4; if (!round && ($4 in seen)) round = $1 - 1; seen[$4] = 1 }
  END {
    if (round > after) after = round
    if (!(after in rss) || levels < wanted || code != 0) {
      printf "soak memory: %d of %d levels played (exit %d); FAILED\n", levels, wanted, code; exit 1 }
    worst = -1e9; compared = 0
    for (i = after + 1; i <= levels; ++i) {
      if (!(i in rss)) continue
      if (!(name[i] in base)) { base[name[i]] = rss[i]; continue }
      g = 100.0 * (rss[i] - base[name[i]]) / base[name[i]]; ++compared
      if (g > worst) { worst = g; at = i }
    }
    how = "the same level one round earlier"
    if (!compared) {
      how = "level " after
      for (i = after + 1; i <= levels; ++i) if (i in rss) {
        g = 100.0 * (rss[i] - rss[after]) / rss[after]; ++compared; if (g > worst) { worst = g; at = i } }
    }
    if (!compared) { printf "soak memory: %d levels, none after the warm-up; FAILED\n", levels; exit 1 }
    first = ""; last = ""
    for (i = 1; i <= 10 && i <= levels; ++i) if (i in rss) first = first sprintf(" %.0f", rss[i] / 1024)
    for (i = levels - 9; i <= levels; ++i) if (i >= 1 && (i in rss)) last = last sprintf(" %.0f", rss[i] / 1024)
    printf "soak memory: %d levels in %d s (%d at three stars), %.0f MB after the warm-up (%d levels); later at most %+.1f %% against %s (level %d, %s)%s\n",
      levels, seconds, three, rss[after] / 1024, after, worst, how, at, name[at],
      worst <= 5 ? "" : "; FAILED (more than 5 %)"
    printf "  resident MB, first ten levels:%s; last ten:%s\n", first, last > "/dev/stderr"
    exit worst <= 5 ? 0 : 1
  }' "$samples") || status=1
summary+=("$line")
echo "$line"

echo
printf '%s\n' "${summary[@]}"
exit $status
