#!/bin/sh
# Opening a 6000 x 4000 JPEG: velmora-convert (decode, shrink, frame) against
# libjpeg-turbo's own djpeg on the same file, whole processes timed with hyperfine.
#   bench/jpeg_vs_djpeg.sh [path/to/velmora-convert]
# Needs ImageMagick (convert), cjpeg/djpeg (libjpeg-turbo-progs) and hyperfine.
set -eu

converter=${1:-build/src/cli/velmora-convert}
[ -x "$converter" ] || { echo "velmora-convert not found at $converter (give its path)" >&2; exit 1; }
for tool in convert cjpeg djpeg hyperfine; do
    command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A photo-like picture: plasma noise has detail everywhere, unlike a flat gradient.
convert -size 6000x4000 -seed 7 plasma:fractal "$work/big.ppm"
cjpeg -quality 90 -outfile "$work/big.jpg" "$work/big.ppm"
rm "$work/big.ppm"
ls -l "$work/big.jpg"

hyperfine --warmup 1 --runs 10 \
    --export-markdown "$work/result.md" \
    -n djpeg "djpeg -outfile /dev/null '$work/big.jpg'" \
    -n velmora-convert "'$converter' '$work/big.jpg' -o /dev/null"
cat "$work/result.md"
