#!/usr/bin/env bash
# Makes the pictures of docs/displays.md: the test pattern as a panel shows it when every
# setting is right, and when one of them is wrong.
#   docs/make-display-pictures.sh CONVERTER      (run from the repository's top folder)
set -euo pipefail
converter=$(realpath "$1")
cd "$(dirname "$0")/displays"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A 240 x 220 frame is the size --inspect reads, so the mistakes are the right frame read
# back as a panel that takes it otherwise would show it.
"$converter" --test-pattern --size 240x220 -o "$work/pattern.rgb565" --preview pattern-right.png
"$converter" --inspect "$work/pattern.rgb565" --byte-order big -o pattern-byte-order.png
"$converter" --inspect "$work/pattern.rgb565" --colour-order bgr -o pattern-colour-order.png
"$converter" --test-pattern --size 240x220 --rotate 180 -o "$work/turned.rgb565" --preview pattern-turned.png
"$converter" --test-pattern --size 240x220 --flip h -o "$work/mirrored.rgb565" --preview pattern-mirrored.png
"$converter" --test-pattern --display ssd1306-128x64 -o "$work/oled.mono" --preview pattern-ssd1306.png
"$converter" --test-pattern --display epd-2.9-bwr -o "$work/paper.planes" --preview pattern-epd-2.9-bwr.png
