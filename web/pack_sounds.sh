#!/usr/bin/env bash
# Encodes the game's sounds (16-bit WAV, rendered by brimlet_sfx) as Ogg
# Vorbis for the browser build, which decodes them back to WAV in the page
# before the game starts: the download stays small, the game reads the same
# files as on the desktop.
# Usage: pack_sounds.sh SOUNDS_DIR OUT_DIR
set -euo pipefail
in="$1" out="$2"
mkdir -p "$out"
shopt -s nullglob
wavs=("$in"/*.wav)
if [ "${#wavs[@]}" -eq 0 ]; then
  echo "pack_sounds.sh: no sounds in $in" >&2
  exit 1
fi
for wav in "${wavs[@]}"; do
  name="$(basename "$wav" .wav)"
  ogg="$out/$name.ogg"
  # Up to date unless the clip or this script changed.
  [ "$ogg" -nt "$wav" ] && [ "$ogg" -nt "$0" ] && continue
  # Music: Vorbis quality 0 (about 64 kbit/s) sounds clean on phone speakers and
  # keeps 40 seconds of stereo near 300 kB; effects are short: a better one.
  quality=3
  case "$name" in *_BGM_*) quality=0 ;; esac
  sox "$wav" -C "$quality" "$ogg.tmp.ogg"
  mv "$ogg.tmp.ogg" "$ogg"
done
# Clips no longer made go, so the page does not ask for them.
for ogg in "$out"/*.ogg; do
  [ -f "$in/$(basename "$ogg" .ogg).wav" ] || rm -f "$ogg"
done
