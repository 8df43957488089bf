#!/usr/bin/env bash
# Makes the README's before/after pair: docs/photo.jpg (Pillow's test photo
# tests/testdata/jpeg/pillow/junk_jpeg_header.jpg, MIT-CMU, made 480 x 360) and
# docs/photo-shown.png, what a 240 x 240 panel shows of it.
#   docs/make-readme-picture.sh CONVERTER      (run from the repository's top folder)
# Needs ImageMagick (convert).
set -euo pipefail
converter=$(realpath "$1")
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
convert ../tests/testdata/jpeg/pillow/junk_jpeg_header.jpg -resize 480x360 -quality 85 -strip photo.jpg 2>/dev/null
"$converter" photo.jpg -o "$work/photo.rgb565" --size 240x240 --fit cover --anchor centre --dither floyd-steinberg \
    --preview photo-shown.png
