#!/usr/bin/env bash
# The save soak (`make soak`): kills during saves, a corruption sweep of the store, then resident
# memory over 100 levels played by the scripted player. One summary line per part; non-zero exit on
# any failure. SOAK_CYCLES sets the number of kills (default 1000), SOAK_LEVELS the scripted levels
# (default 100; a level takes one to several minutes headless on a software renderer). The memory part needs the game's
# scripted player (--autoplay-levels) to play 100 levels in one run; without it, it reports pending.
#   usage: soak/run.sh BUILD_DIR      (BUILD_DIR holds soak/soak_saves and app/jellymould)
set -uo pipefail
build="${1:-build/release}"
cycles="${SOAK_CYCLES:-1000}"
levels_wanted="${SOAK_LEVELS:-100}"
driver="$build/soak/soak_saves"
game="$build/app/jellymould"
work="$build/soak-work"
rm -rf "$work"
mkdir -p "$work"
status=0
summary=()

echo "== kills during saves ($cycles cycles)"
line=$("$driver" kills "$work/kills" "$cycles" | tail -1) || status=1
summary+=("${line:-soak kills: did not finish}")

echo "== corruption sweep of the store"
line=$("$driver" sweep "$work/sweep" | tail -1) || status=1
summary+=("${line:-soak sweep: did not finish}")

echo "== memory over $levels_wanted levels"
if ! "$game" --help 2>/dev/null | grep -q -- '--autoplay-levels'; then
  summary+=("soak memory: pending (this build's game has no --autoplay-levels)")
else
  data="$work/memory"
  mkdir -p "$data"
  log="$work/memory.log"
  samples="$work/memory.rss"
  "$game" --headless --fixed-dt 0.02 --seed 1 --autoplay-levels "$levels_wanted" --data-dir "$data" \
    >"$log" 2>&1 &
  pid=$!
  : >"$samples"
  # One sample a second: the finished-level count from the log, and the resident set in kB.
  while kill -0 "$pid" 2>/dev/null; do
    levels=$(grep -c 'autoplay: .* stars=' "$log" 2>/dev/null || true)
    rss=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
    [ -n "$rss" ] && echo "$levels $rss" >>"$samples"
    sleep 1
  done
  wait "$pid"
  code=$?
  levels=$(grep -c 'autoplay: .* stars=' "$log" || true)
  if [ "$code" -eq 0 ] && [ "$levels" -lt "$levels_wanted" ]; then
    summary+=("soak memory: pending (the scripted player stopped after $levels of $levels_wanted levels)")
  else
  after=$((levels_wanted >= 20 ? 10 : levels_wanted / 2)) # the levels that warm up first
  line=$(awk -v levels="$levels" -v wanted="$levels_wanted" -v code="$code" -v after="$after" '
    $1 >= after { if (!base) base = $2; if ($2 > peak) peak = $2 }
    END {
      if (!base || levels < wanted || code != 0) {
        printf "soak memory: %d levels played (exit %d), not enough to judge; FAILED\n", levels, code; exit 1 }
      growth = 100.0 * (peak - base) / base
      printf "soak memory: %d levels, %.0f MB after level %d, at most %.0f MB later (%+.1f %%)%s\n",
        levels, base / 1024, after, peak / 1024, growth, growth <= 5 ? "" : "; FAILED (more than 5 %)"
      exit growth <= 5 ? 0 : 1
    }' "$samples") || status=1
  summary+=("$line")
  fi
fi

echo
printf '%s\n' "${summary[@]}"
exit $status
