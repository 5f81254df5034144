#!/usr/bin/env bash
# Plays levels with the scripted player on a release build, headless, and checks what a player
# would find afterwards: the log line of every level with 3 stars (a fully and rightly coloured
# picture scores 100), its result picture, and its entry in the stored record with those stars.
#   scripts/autoplay-check.sh [LEVEL|all] [build/release/app/jellymould]   (JM_SEED=N seeds the run)
set -euo pipefail
level="${1:-Pear}"
game="${2:-build/release/app/jellymould}"
data=$(mktemp -d)
log="$data/run.log"
trap 'rm -rf "$data"' EXIT

if [ "$level" = all ]; then
  args=(--autoplay all)
else
  args=(--level "$level" --autoplay)
fi
if ! "$game" --headless --fixed-dt 0.02 ${JM_SEED:+--seed "$JM_SEED"} --data-dir "$data" "${args[@]}" > "$log" 2>&1; then
  tail -n 20 "$log"
  echo "autoplay-check: the game did not finish" >&2
  exit 1
fi
grep '^autoplay: .* stars=' "$log" || { echo "autoplay-check: no level was scored" >&2; exit 1; }

status=0
while read -r name stars; do
  if [ "$stars" != 3 ]; then
    echo "autoplay-check: $name: $stars stars instead of 3" >&2
    status=1
  fi
  if [ ! -s "$data/ScreenshotPreview$name.png" ]; then
    echo "autoplay-check: $name: no ScreenshotPreview$name.png" >&2
    status=1
  fi
  python3 - "$data/prefs.json" "$name" "$stars" <<'PY' || status=1
import json, sys
names = ["Pear", "Strawberry", "Star", "Bananas", "Beet", "Island", "Eggs", "Shovel", "Flower", "Cat",
         "Blueberry", "Gift", "Shoes", "Peach", "Umbrella", "Icecream", "Chick", "Cmoothies", "Earth", "Cake"]
prefs, name, stars = sys.argv[1], sys.argv[2], int(sys.argv[3])
record = json.loads(json.load(open(prefs))["values"]["_playerSave"]["value"])
entries = [e for e in record["levelScreenshots"] if e["levelName"] == names.index(name)]
if not entries or entries[0]["starCount"] != stars:
    sys.exit(f"autoplay-check: {name}: the record holds {entries} instead of {stars} stars")
PY
done < <(sed -n 's/^autoplay: \([A-Za-z]*\) stars=\([0-9]\).*/\1 \2/p' "$log")
[ "$status" -eq 0 ] && echo "autoplay-check: every played level has its picture and its stars in the record"
exit $status
