#!/bin/sh
# Converting 1,000 small pictures (PNG, JPEG, BMP, PPM, XPM and ICO, 64 x 48 to
# 320 x 240) into a folder of frames: `velmora-convert PICTURE... -d FOLDER` against
# ImageMagick's mogrify doing the same job in one process (a box resize into the
# 176 x 220 box over the window's grey, the white columns added, written as RGB565 BMP,
# the nearest it comes to a raw RGB565 frame). Both timed side by side by hyperfine in
# one run; prints the ratio and fails when velmora-convert is not at least 10x faster.
#   bench/batch_vs_mogrify.sh [path/to/velmora-convert]
# Needs ImageMagick 6 (convert-im6.q16, mogrify-im6.q16 or mogrify), hyperfine and python3.
set -eu

converter=$(realpath "${1:-build/src/cli/velmora-convert}")
[ -x "$converter" ] || { echo "velmora-convert not found at $converter (give its path)" >&2; exit 1; }
im_convert=$(command -v convert-im6.q16 || command -v convert)
mogrify=$(command -v mogrify-im6.q16 || command -v mogrify)
for tool in "$im_convert" "$mogrify" hyperfine python3; do
    command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/pictures"

# Ten different sources of each kind, each copied to make 1,000 files in all.
sizes="64x48 96x96 120x90 160x120 176x220 200x150 240x180 256x256 300x200 320x240"
n=0
for size in $sizes; do
    n=$((n + 1))
    "$im_convert" -size "$size" -seed "$n" plasma:fractal "$work/source-$n.ppm"
    "$im_convert" "$work/source-$n.ppm" "$work/source-$n.png"
    "$im_convert" "$work/source-$n.ppm" -quality 85 "$work/source-$n.jpg"
    "$im_convert" "$work/source-$n.ppm" -type truecolor "BMP3:$work/source-$n.bmp"
    "$im_convert" "$work/source-$n.ppm" -colors 64 "$work/source-$n.xpm"
    "$im_convert" "$work/source-$n.ppm" -resize '64x64>' "$work/source-$n.ico"
done
i=0
while [ $i -lt 1000 ]; do
    for kind in png jpg bmp ppm xpm ico; do
        [ $i -lt 1000 ] || break
        cp "$work/source-$((i % 10 + 1)).$kind" "$work/pictures/p$i.$kind"
        i=$((i + 1))
    done
done
echo "$(ls "$work/pictures" | wc -l) pictures, $(du -sh "$work/pictures" | cut -f1)"

mogrify_job="mkdir -p '$work/im' && '$mogrify' -path '$work/im' -format bmp -filter box -resize '176x220>' \
-background '#f0f0f0' -gravity northwest -extent 176x220 -background white -extent 240x220 \
-define bmp:subtype=RGB565 '$work/pictures/'*"
velmora_job="'$converter' '$work/pictures/'* -d '$work/frames' 2>/dev/null"

hyperfine --warmup 1 --runs 5 --export-json "$work/result.json" \
    --prepare "rm -rf '$work/im'" --prepare "rm -rf '$work/frames'" \
    -n mogrify "$mogrify_job" -n velmora-convert "$velmora_job"

ls "$work/frames" | grep -c rgb565 | xargs echo "frames written by velmora-convert:"
ls "$work/im" | wc -l | xargs echo "files written by mogrify:"
python3 - "$work/result.json" <<'PY'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
ratio = results["mogrify"]["mean"] / results["velmora-convert"]["mean"]
print(f"velmora-convert is {ratio:.1f}x faster than mogrify on 1,000 pictures")
sys.exit(0 if ratio >= 10 else 1)
PY
