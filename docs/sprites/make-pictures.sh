#!/usr/bin/env bash
# Makes the sprite pictures of docs/reference.md: each option's preview (what the display shows).
#   docs/sprites/make-pictures.sh CONVERTER      (run from the repository's top folder)
# Needs ImageMagick (convert) and cjpeg for the phone photo.
set -euo pipefail
converter=$(realpath "$1")
cd "$(dirname "$0")"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sample=../../resources/sample.png
icon=../../tests/testdata/pngsuite/basn6a08.png

# A 4000 x 3000 phone photo stored on its side, with Exif orientation 6 ("turn 90 degrees
# clockwise to show"): upright it is a portrait whose arrow points up.
convert -size 3000x4000 gradient:'#3060c0-#c0e0ff' \
    -fill '#f0c020' -draw 'polygon 1500,500 2400,1700 1900,1700 1900,3500 1100,3500 1100,1700 600,1700' \
    -rotate -90 "$work/sideways.ppm"
cjpeg -quality 85 -outfile "$work/sideways.jpg" "$work/sideways.ppm"
python3 - "$work/sideways.jpg" photo-exif6.jpg <<'PY'
import struct, sys
data = open(sys.argv[1], "rb").read()
tiff = b"MM\0*" + struct.pack(">IH", 8, 1) + struct.pack(">HHIHH", 0x0112, 3, 1, 6, 0) + struct.pack(">I", 0)
segment = b"Exif\0\0" + tiff
open(sys.argv[2], "wb").write(data[:2] + b"\xff\xe1" + struct.pack(">H", len(segment) + 2) + segment + data[2:])
PY

shown() {  # name, picture, options...
    local name=$1 picture=$2
    shift 2
    "$converter" "$picture" -o "$work/frame" --preview "$name.png" "$@"
}
shown size-240x220 "$sample" --size 240x220
for fit in contain cover stretch none; do
    shown fit-$fit "$sample" --size 120x120 --fit $fit --anchor centre
done
shown anchor-bottom-right "$sample" --size 120x120 --fit contain --anchor bottom-right
shown background "$sample" --size 120x120 --anchor centre --background 203040
shown rotate-90 "$sample" --size 120x160 --rotate 90
shown flip-h "$sample" --size 160x120 --flip h
shown photo-without-orient photo-exif6.jpg --size 240x220 --fit cover --anchor centre
shown photo-orient-exif photo-exif6.jpg --size 240x220 --fit cover --anchor centre --orient exif
shown icon-a8 "$icon" --size 32x32 --alpha a8
shown icon-key "$icon" --size 32x32 --alpha key=FF00FF
shown icon-blended "$icon" --size 32x32
convert "$icon" -orient TopLeft -compress RLE "$work/icon.tga"
shown all-kinds-tga "$work/icon.tga" --all-kinds --size 32x32 --alpha a8
rm -f photo-exif6.jpg
