#!/usr/bin/env bash
# The browser build's download: every file the page fetches, gzipped (as a
# web server sends it), and the total against the budget of 1 MB
# (1,000,000 bytes). Exits 1 over budget.
# Usage: web/size.sh [SITE_DIR]   (default build/web/site)
set -euo pipefail
site="${1:-$(dirname "$0")/../build/web/site}"
budget=1000000
files=(index.html brimlet.js brimlet.wasm brimlet.data)
for f in "$site"/sounds/*.ogg; do files+=("sounds/$(basename "$f")"); done
total_raw=0 total_gz=0
printf '%-34s %10s %10s\n' file bytes gzipped
for f in "${files[@]}"; do
  if [ ! -f "$site/$f" ]; then
    echo "size.sh: $site/$f is missing: build the web preset first" >&2
    exit 2
  fi
  raw=$(stat -c %s "$site/$f")
  gz=$(gzip -9 -c "$site/$f" | wc -c)
  total_raw=$((total_raw + raw)) total_gz=$((total_gz + gz))
  case "$f" in sounds/*) continue ;; esac  # summed below, one line for all
  printf '%-34s %10d %10d\n' "$f" "$raw" "$gz"
done
sounds_raw=0 sounds_gz=0
for f in "$site"/sounds/*.ogg; do
  sounds_raw=$((sounds_raw + $(stat -c %s "$f"))) sounds_gz=$((sounds_gz + $(gzip -9 -c "$f" | wc -c)))
done
printf '%-34s %10d %10d\n' "sounds/*.ogg ($(ls "$site"/sounds/*.ogg | wc -l) files)" "$sounds_raw" "$sounds_gz"
printf '%-34s %10d %10d  (budget %d)\n' total "$total_raw" "$total_gz" "$budget"
if [ "$total_gz" -gt "$budget" ]; then
  echo "size.sh: the download is over budget by $((total_gz - budget)) bytes" >&2
  exit 1
fi
