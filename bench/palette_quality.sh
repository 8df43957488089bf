#!/usr/bin/env bash
# The optimised palette (ColourHistogram::optimised, the nearest entry, no dither) against
# Debian's pngquant --nofs at 16 and 256 colours, as the PSNR of each picture (photos from
# the reader corpora and docs/, interface pictures drawn by bench/interface_pictures.sh,
# icons flattened on white) and their means; then the time of a 24-megapixel picture's
# histogram and palette beside the time of its RGB565 conversion.
#   bench/palette_quality.sh [BUILD_DIR]   (built with -DVELMORA_BENCH=ON; default build-bench)
# Needs ImageMagick (convert), ffmpeg, pngquant, hyperfine and the DejaVu fonts. The
# target: our mean at most 0.5 dB below pngquant's at each count.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
quality=$build/bench/palette_quality
converter=$build/src/cli/velmora-convert
for tool in "$quality" "$converter"; do
    [ -x "$tool" ] || { echo "$tool not found: build with -DVELMORA_BENCH=ON" >&2; exit 1; }
done
for tool in convert ffmpeg pngquant hyperfine; do
    command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/photo" "$work/interface"

# Each picture as an 8-bit RGB PPM and PNG, transparency on white. ffmpeg takes the
# largest image of an icon file.
add() {
    local set=$1 name=$2 source=$3
    ffmpeg -v fatal -y -i "$source" -frames:v 1 -pix_fmt rgba "$work/$name-decoded.png"
    convert "$work/$name-decoded.png" -background white -alpha remove -alpha off -depth 8 "$work/$set/$name.ppm"
    convert "$work/$set/$name.ppm" "PNG24:$work/$set/$name.png"
}
add photo testorig tests/testdata/jpeg/libjpeg-turbo/testorig.ppm
add photo hopper tests/testdata/pnm/pillow/hopper.ppm
add photo flowers tests/testdata/jpeg/jpeg-decoder/reftest/progressive3.jpg
add photo leaflet tests/testdata/jpeg/jpeg-decoder/reftest/mjpeg.jpg
add photo libtiff tests/testdata/tiff/libtiff/rgb-3c-8b.ppm
add photo docs-photo docs/photo.jpg
bench/interface_pictures.sh "$work/drawn"
for name in settings icons status dialog; do
    add interface "$name" "$work/drawn/$name.png"
done
add interface bmpsuite tests/testdata/bmpsuite/g/rgb24.bmp
add interface colour-ring tests/testdata/icns/generated/png/rgb-trns-512.png
add interface tick-icon tests/testdata/icns/rust-icns/png/128x128.png
add interface pillow-icon tests/testdata/ico/pillow/pillow.ico
add interface docs-gradient docs/gradient.png

# One row a picture: ours and pngquant's PSNR at 16 and 256 colours.
rows=$work/rows
for set in photo interface; do
    for picture in "$work/$set"/*.ppm; do
        name=$(basename "$picture" .ppm)
        row="$set $name"
        for count in 16 256; do
            pngquant --nofs --force --output "$work/q.png" "$count" "$work/$set/$name.png"
            convert "$work/q.png" -depth 8 "$work/q.ppm"
            read -r ours theirs _ < <("$quality" "$count" "$picture" "$work/q.ppm")
            row="$row $ours $theirs"
        done
        echo "$row" >>"$rows"
    done
done

echo "PSNR in dB (lossless counted as 60), nearest colour without dither; pngquant $(pngquant --version | cut -d' ' -f1) --nofs"
echo
awk '
    BEGIN { print "| set | picture | ours, 16 | pngquant, 16 | ours, 256 | pngquant, 256 |"; print "|---|---|---|---|---|---|" }
    { printf "| %s | %s | %.2f | %.2f | %.2f | %.2f |\n", $1, $2, $3, $4, $5, $6
      for (i = 3; i <= 6; ++i) { sum[$1, i] += $i; all[i] += $i }
      n[$1]++; total++ }
    END {
      for (set in n)
          printf "| %s | mean of %d | %.2f | %.2f | %.2f | %.2f |\n", set, n[set], sum[set, 3] / n[set],
                 sum[set, 4] / n[set], sum[set, 5] / n[set], sum[set, 6] / n[set]
      printf "| all | mean of %d | %.2f | %.2f | %.2f | %.2f |\n", total, all[3] / total, all[4] / total,
             all[5] / total, all[6] / total
      printf "\nours minus pngquant, mean of all: %+.2f dB at 16 colours, %+.2f dB at 256 (target: -0.5 or more)\n",
             (all[3] - all[4]) / total, (all[5] - all[6]) / total
    }' "$rows"

# 24 megapixels: the leaflet photo scaled to 6000 x 4000.
echo
echo "Times (the best of three):"
ffmpeg -v fatal -y -i tests/testdata/jpeg/jpeg-decoder/reftest/mjpeg.jpg -vf scale=6000:4000:flags=lanczos \
    -frames:v 1 -pix_fmt rgb24 "$work/big.ppm"
ffmpeg -v error -y -i "$work/big.ppm" -q:v 2 -frames:v 1 "$work/big.jpg"
# --palette auto takes its palette from the painted frame, which for this picture is
# 176 x 117: the whole picture's histogram is the bound for a large --size.
ffmpeg -v error -y -i "$work/big.ppm" -vf scale=176:117:flags=area -frames:v 1 -pix_fmt rgb24 "$work/frame.ppm"
"$quality" --time "$work/frame.ppm"
"$quality" --time "$work/big.ppm"
hyperfine --warmup 1 --runs 5 --export-json "$work/convert.json" \
    "$converter $work/big.jpg -o $work/big.rgb565" >/dev/null
/usr/bin/python3 -c 'import json, sys; median = json.load(open(sys.argv[1]))["results"][0]["median"]
print(f"RGB565 conversion of the 6000 x 4000 JPEG: {median * 1000:.0f} ms (median of 5)")' "$work/convert.json"
echo
echo "load: $(uptime)"
