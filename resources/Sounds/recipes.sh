#!/usr/bin/env bash
# Synthesises one of the game's sound clips with sox.
#   recipes.sh SOX NAME OUT.wav
# One-shots end in a fade to silence. The reel loops are built from whole cycles only (their length
# is a whole number of periods of every tone and modulator, and each modulator starts and ends at
# zero gain), so the last sample runs into the first without a click.
set -euo pipefail
SOX=$1
NAME=$2
OUT=$3
FMT=(-D -R -r 44100 -b 16)

case "$NAME" in
button)
  # A short bright tick with a little body under it.
  "$SOX" "${FMT[@]}" -n "$OUT" synth 0.06 sine 1800 sine 900 remix - \
    fade q 0.002 0.06 0.05 gain -n -4
  ;;
stop)
  # The reel's thunk: a falling low tone and a click of filtered noise.
  "$SOX" "${FMT[@]}" -n "$OUT" synth 0.16 sine 160-60 brownnoise remix 1v0.8,2v0.35 \
    lowpass 900 fade q 0.001 0.16 0.12 gain -n -3
  ;;
credit)
  # Coin tick: two short metallic partials.
  "$SOX" "${FMT[@]}" -n "$OUT" synth 0.05 sine 2637 sine 3951 remix 1v0.6,2v0.4 \
    fade q 0.001 0.05 0.045 gain -n -6
  ;;
win)
  # A rising major arpeggio and a held chord: C5 E5 G5 C6, then C-major on top.
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' EXIT
  i=0
  for f in 523.25 659.25 783.99 1046.5; do
    "$SOX" "${FMT[@]}" -n "$tmp/n$i.wav" synth 0.12 square "$f" sine "$f" remix 1v0.3,2v0.7 gain -3 \
      fade q 0.003 0.12 0.04
    i=$((i + 1))
  done
  "$SOX" "${FMT[@]}" -n "$tmp/chord.wav" synth 0.7 sine 523.25 sine 659.25 sine 783.99 sine 1046.5 \
    remix - tremolo 12 30 fade q 0.005 0.7 0.45
  "$SOX" "$tmp/n0.wav" "$tmp/n1.wav" "$tmp/n2.wav" "$tmp/n3.wav" "$tmp/chord.wav" "${FMT[@]}" "$OUT" \
    gain -n -3
  ;;
reel_*)
  # Spinning reels: a hum and a rattle of symbols passing. Loop length 0.48 s; every frequency is a
  # multiple of 1/0.48 Hz, and the rattle's gain is a raised cosine that is zero at both ends.
  case "$NAME" in
  reel_0) hum=62.5 rattle=33.333333 buzz=250 ;;
  reel_1) hum=75 rattle=35.416667 buzz=291.666667 ;;
  reel_2) hum=83.333333 rattle=37.5 buzz=312.5 ;;
  reel_3) hum=68.75 rattle=31.25 buzz=270.833333 ;;
  *) echo "unknown sound $NAME" >&2; exit 1 ;;
  esac
  "$SOX" "${FMT[@]}" -n "$OUT" synth 0.48 sine "$hum" sawtooth "$buzz" \
    remix 1v0.55,2v0.25 synth 0.48 sine amod "$rattle" 0 75 gain -n -8
  ;;
*)
  echo "unknown sound $NAME" >&2
  exit 1
  ;;
esac
