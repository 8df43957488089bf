#!/bin/sh
# Converting 1,000 small 8-bit pictures (PNG, JPEG, BMP, PPM, XPM and ICO, 64 x 48 to
# 320 x 240) into a folder of frames: `velmora-convert PICTURE... -d FOLDER` against
# ImageMagick's mogrify doing the same job (a box resize into the 176 x 220 box over the
# window's grey, the white columns added, written as RGB565 BMP, the nearest it comes to a
# raw RGB565 frame), both in one process and as one process per core. All timed side by
# side by hyperfine in one run, each run checked to have written all 1,000 files; prints
# the ratio to the faster peer and fails when velmora-convert is not at least 10x faster.
# Given the bench's io_floor as well, it also times the file system's part alone (reading
# the pictures, writing 1,000 frames durably, no decoding): the floor under any converter.
#   bench/batch_vs_mogrify.sh [path/to/velmora-convert [path/to/io_floor]]
# Needs ImageMagick 6 (convert-im6.q16, mogrify-im6.q16 or mogrify), hyperfine and python3.
set -eu

converter=$(realpath "${1:-build/src/cli/velmora-convert}")
[ -x "$converter" ] || { echo "velmora-convert not found at $converter (give its path)" >&2; exit 1; }
floor=${2:+$(realpath "$2")}
[ -z "$floor" ] || [ -x "$floor" ] || { echo "io_floor not found at $floor" >&2; exit 1; }
im_convert=$(command -v convert-im6.q16 || command -v convert)
mogrify=$(command -v mogrify-im6.q16 || command -v mogrify)
for tool in "$im_convert" "$mogrify" hyperfine python3; do
    command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/pictures"

# Ten different sources of each kind, each copied to make 1,000 files in all. Their
# samples are 8-bit, as those of photos and drawings are (ImageMagick's plasma would
# otherwise make 16-bit PNGs and PPMs).
sizes="64x48 96x96 120x90 160x120 176x220 200x150 240x180 256x256 300x200 320x240"
n=0
for size in $sizes; do
    n=$((n + 1))
    "$im_convert" -size "$size" -seed "$n" plasma:fractal -depth 8 "$work/source-$n.ppm"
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

# The peer at its fastest: mogrify in one process (ImageMagick's own threads on every core),
# and one single-threaded mogrify per core, each taking its share of the pictures, as
# velmora-convert shares them between its threads. The ratio is taken against the faster.
cores=$(nproc)
im_options="-format bmp -filter box -resize '176x220>' -background '#f0f0f0' -gravity northwest \
-extent 176x220 -background white -extent 240x220 -define bmp:subtype=RGB565"
mogrify_job="mkdir -p '$work/im1' && '$mogrify' -path '$work/im1' $im_options '$work/pictures/'*"
per_core_job="mkdir -p '$work/im2' && printf '%s\0' '$work/pictures/'* | MAGICK_THREAD_LIMIT=1 \
xargs -0 -P $cores -n $(( (1000 + cores - 1) / cores )) '$mogrify' -path '$work/im2' $im_options"
velmora_job="'$converter' '$work/pictures/'* -d '$work/frames' 2>/dev/null"

# Every run starts from an empty output folder, and must have written all 1,000 files:
# checked before the next run and after the last.
all_written() { echo "[ ! -e '$1' ] || [ \$(ls '$1' | grep -c '\\.$2\$') -eq 1000 ] || { echo '$1: files missing'; exit 1; }"; }
fresh() { echo "$(all_written "$1" "$2") && rm -rf '$1'"; }
set -- -n mogrify "$mogrify_job" -n "mogrify, one per core" "$per_core_job" -n velmora-convert "$velmora_job"
if [ -n "$floor" ]; then
    set -- "$@" --prepare "$(fresh "$work/floor" rgb565)" -n "file system alone" "'$floor' '$work/floor' '$work/pictures/'*"
fi
uptime
hyperfine --warmup 1 --runs 5 --export-json "$work/result.json" \
    --prepare "$(fresh "$work/im1" bmp)" --prepare "$(fresh "$work/im2" bmp)" --prepare "$(fresh "$work/frames" rgb565)" \
    "$@"
for check in "$(all_written "$work/im1" bmp)" "$(all_written "$work/im2" bmp)" "$(all_written "$work/frames" rgb565)" \
    "$(all_written "$work/floor" rgb565)"; do
    sh -c "$check"
done
uptime

python3 - "$work/result.json" <<'PY'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
ours = results.pop("velmora-convert")
floor = results.pop("file system alone", None)
if floor:
    print(f"the file system's part alone: {floor['mean']:.3f} s (CPU {floor['user'] + floor['system']:.2f} s)")
peer = min(results.values(), key=lambda r: r["mean"])
ratio = peer["mean"] / ours["mean"]
print(f"velmora-convert {ours['mean']:.3f} s (CPU {ours['user'] + ours['system']:.2f} s), "
      f"fastest peer '{peer['command']}' {peer['mean']:.3f} s (CPU {peer['user'] + peer['system']:.2f} s)")
print(f"velmora-convert is {ratio:.1f}x faster than the fastest peer on 1,000 pictures")
sys.exit(0 if ratio >= 10 else 1)
PY
