#!/usr/bin/env bash
# Installs whatever of scripts/apt-packages.txt (or of the list named as the first argument, e.g.
# apt-packages-web.txt) is missing. Works as root or through sudo.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
list="$here/${1:-apt-packages.txt}"
mapfile -t wanted < <(grep -vE '^\s*(#|$)' "$list")
# What installed packages provide counts as installed (a Node.js package that brings its own npm
# must not be replaced by Debian's npm).
provided=" $(dpkg-query -W -f='${db:Status-Abbrev} ${Provides}\n' 2>/dev/null | awk '$1 == "ii" { $1 = ""; print }' |
  tr ',' '\n' | sed -e 's/(.*)//' -e 's/^ *//' -e 's/ *$//' | tr '\n' ' ') "
missing=()
for pkg in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' &&
    [[ "$provided" != *" $pkg "* ]]; then
    missing+=("$pkg")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
echo "install-deps: installing ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1; then
  sudo=(sudo)
else
  echo "install-deps: missing packages (${missing[*]}) and neither root nor sudo is available" >&2
  exit 1
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
