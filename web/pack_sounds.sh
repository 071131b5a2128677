#!/usr/bin/env bash
# Encodes the game's sounds (16-bit WAV, rendered by brimlet_sfx) as Ogg
# Vorbis for the browser build, which decodes them back to WAV in the page:
# the download stays small, the game reads the same files as on the desktop.
#
# The music is one file of its own (it downloads while the game runs). The
# effects, which the first frame needs, go into one file, effects.ogg, one
# after another with a short silence before each (so no clip's coding spills
# into the next): one request instead of a dozen, and one Vorbis header
# instead of one a clip. TABLE_JSON says where each clip starts and how long
# it is, in samples, for the page to cut them apart again.
# Usage: pack_sounds.sh SOUNDS_DIR OUT_DIR TABLE_JSON
set -euo pipefail
in="$1" out="$2" table="$3"
mkdir -p "$out"
shopt -s nullglob
wavs=("$in"/*.wav)
if [ "${#wavs[@]}" -eq 0 ]; then
  echo "pack_sounds.sh: no sounds in $in" >&2
  exit 1
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
gap=4096  # samples of silence before each effect: more than Vorbis's longest block
rate=44100
sox -n -r "$rate" -c 1 -b 16 "$work/gap.wav" trim 0 "${gap}s"
parts=() entries=() at=0
for wav in "${wavs[@]}"; do
  name="$(basename "$wav" .wav)"
  case "$name" in
    *_BGM_*)
      ogg="$out/$name.ogg"
      # Vorbis quality 0 (about 64 kbit/s) sounds clean on phone speakers and
      # keeps 40 seconds of stereo near 300 kB. Up to date unless the clip or this script changed.
      if ! { [ "$ogg" -nt "$wav" ] && [ "$ogg" -nt "$0" ]; }; then
        sox "$wav" -C 0 "$ogg.tmp.ogg"
        mv "$ogg.tmp.ogg" "$ogg"
      fi
      ;;
    *)
      if [ "$(soxi -c "$wav")" != 1 ] || [ "$(soxi -r "$wav")" != "$rate" ]; then
        echo "pack_sounds.sh: $wav: effects are mono at $rate Hz" >&2
        exit 1
      fi
      samples="$(soxi -s "$wav")"
      at=$((at + gap))
      entries+=("{\"name\":\"$name\",\"start\":$at,\"length\":$samples}")
      at=$((at + samples))
      parts+=("$work/gap.wav" "$wav")
      ;;
  esac
done
parts+=("$work/gap.wav")
# Effects are short: a better quality than the music's.
sox "${parts[@]}" -C 3 "$work/effects.ogg"
mv "$work/effects.ogg" "$out/effects.ogg"
# Files no longer made go, so the page does not ask for them.
for ogg in "$out"/*.ogg; do
  name="$(basename "$ogg" .ogg)"
  case "$name" in
    effects) ;;
    *_BGM_*) [ -f "$in/$name.wav" ] || rm -f "$ogg" ;;
    *) rm -f "$ogg" ;;  # an effect of its own, from before they were packed
  esac
done
(IFS=,; echo "{\"file\":\"sounds/effects.ogg\",\"rate\":$rate,\"clips\":[${entries[*]}]}") > "$table.tmp"
mv "$table.tmp" "$table"
