#!/usr/bin/env bash
# Encodes the game's sound effects (16-bit WAV, rendered by brimlet_sfx) as
# Ogg Vorbis for the browser build, which decodes them back to WAV in the
# page: the download stays small, the game reads the same files as on the
# desktop.
#
# The music is one file of its own (it downloads while the game runs),
# already Ogg Vorbis (the build encodes it for the desktop too): copied. The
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
musics=("$in"/*_BGM_*.ogg)
if [ "${#wavs[@]}" -eq 0 ] || [ "${#musics[@]}" -eq 0 ]; then
  echo "pack_sounds.sh: no effects or no music in $in" >&2
  exit 1
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
gap=4096  # samples of silence before each effect: more than Vorbis's longest block
rate=44100
# The rate is the null input's (by default 48 kHz): given as an output's, the
# gap would be counted at 48 kHz and come out 3763 samples long.
sox -r "$rate" -c 1 -n -b 16 "$work/gap.wav" trim 0 "${gap}s"
parts=() entries=() at=0
for wav in "${wavs[@]}"; do
  name="$(basename "$wav" .wav)"
  case "$name" in
    *_BGM_*) ;;  # an older build's music WAV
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
# Effects are short: a better quality than the music's (quality 1: against
# the rendered WAVs, every clip's coding noise is at least 14 dB under it,
# its level within 0.7 dB and its top within 0.7 dB, as at quality 3, for
# 51 kB instead of 66 kB of the first download). -R: the same bytes every
# build.
sox -R "${parts[@]}" -C 1 "$work/effects.ogg"
# The page cuts the clips by the table: the file must be exactly as long.
if [ "$(soxi -s "$work/effects.ogg")" != "$((at + gap))" ]; then
  echo "pack_sounds.sh: effects.ogg holds $(soxi -s "$work/effects.ogg") samples, the table $((at + gap))" >&2
  exit 1
fi
mv "$work/effects.ogg" "$out/effects.ogg"
for music in "${musics[@]}"; do
  cmp -s "$music" "$out/$(basename "$music")" || cp "$music" "$out/$(basename "$music")"
done
# Files no longer made go, so the page does not ask for them.
for ogg in "$out"/*.ogg; do
  name="$(basename "$ogg" .ogg)"
  case "$name" in
    effects) ;;
    *_BGM_*) [ -f "$in/$name.ogg" ] || rm -f "$ogg" ;;
    *) rm -f "$ogg" ;;  # an effect of its own, from before they were packed
  esac
done
(IFS=,; echo "{\"file\":\"sounds/effects.ogg\",\"rate\":$rate,\"clips\":[${entries[*]}]}") > "$table.tmp"
mv "$table.tmp" "$table"
