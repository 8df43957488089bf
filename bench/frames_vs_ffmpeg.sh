#!/bin/sh
# A 300-frame 480 x 270 GIF into raw frames, whole processes side by side under hyperfine:
# `velmora-convert --frames` against ffmpeg's nearest command (an area shrink into
# 176 x 99, padded with white to 240 x 220, RGB565 little-endian) and ImageMagick's
# convert (-coalesce, a box resize into the box, white around it, RGB565 BMP per frame).
# Then the peak memory of that run and of a 3000-frame clip of the same size, from
# /usr/bin/time -v. Prints the ratios and fails when velmora-convert takes more than 0.5x
# ffmpeg's time or 0.15x ImageMagick's, or more than 64 MiB.
#   bench/frames_vs_ffmpeg.sh [path/to/velmora-convert]
# Needs ffmpeg, ImageMagick 6, hyperfine, python3 and GNU time (/usr/bin/time).
set -eu

converter=$(realpath "${1:-build/src/cli/velmora-convert}")
[ -x "$converter" ] || { echo "velmora-convert not found at $converter (give its path)" >&2; exit 1; }
im_convert=$(command -v convert-im6.q16 || command -v convert)
for tool in ffmpeg "$im_convert" hyperfine python3 /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
# ffmpeg's moving test pattern, 30 frames a second, each GIF frame the changed rectangle.
ffmpeg -hide_banner -loglevel error -f lavfi -i testsrc2=size=480x270:rate=30 -frames:v 300 clip.gif
ffmpeg -hide_banner -loglevel error -f lavfi -i testsrc2=size=480x270:rate=30 -frames:v 3000 long.gif
echo "clip.gif: $(stat -c %s clip.gif) bytes, long.gif: $(stat -c %s long.gif) bytes"

hyperfine --warmup 1 --runs 5 --export-json times.json \
    -n velmora-convert "$converter --frames clip.gif -o velmora.rgb565" \
    -n ffmpeg "ffmpeg -hide_banner -loglevel error -y -i clip.gif -vf scale=176:99:flags=area,pad=240:220:0:0:white -pix_fmt rgb565le -f rawvideo ffmpeg.rgb565" \
    -n imagemagick "$im_convert clip.gif -coalesce -filter box -resize 176x220 -background white -extent 240x220 +adjoin -define bmp:subtype=RGB565 im-%04d.bmp"
[ "$(stat -c %s velmora.rgb565)" -eq $((300 * 105600)) ] || { echo "velmora-convert wrote the wrong size" >&2; exit 1; }

peak() {  # command... -> peak resident memory in KiB
    /usr/bin/time -v "$@" 2>&1 >/dev/null | sed -n 's/.*Maximum resident set size (kbytes): //p'
}
short_peak=$(peak "$converter" --frames clip.gif -o velmora.rgb565)
long_peak=$(peak "$converter" --frames long.gif -o long.rgb565)
ffmpeg_peak=$(peak ffmpeg -hide_banner -loglevel error -y -i clip.gif -vf scale=176:99:flags=area,pad=240:220:0:0:white -pix_fmt rgb565le -f rawvideo ffmpeg.rgb565)

python3 - "$short_peak" "$long_peak" "$ffmpeg_peak" <<'PY'
import json, sys
short_peak, long_peak, ffmpeg_peak = (int(v) for v in sys.argv[1:])
times = {r["command"]: r["mean"] for r in json.load(open("times.json"))["results"]}
ours = times["velmora-convert"]
print(f"velmora-convert {ours*1000:.0f} ms, ffmpeg {times['ffmpeg']*1000:.0f} ms, "
      f"ImageMagick {times['imagemagick']*1000:.0f} ms")
print(f"ratio to ffmpeg {ours/times['ffmpeg']:.2f}x, to ImageMagick {ours/times['imagemagick']:.3f}x")
print(f"peak memory: 300 frames {short_peak/1024:.1f} MiB, 3000 frames {long_peak/1024:.1f} MiB "
      f"(ffmpeg {ffmpeg_peak/1024:.1f} MiB)")
ok = ours <= 0.5 * times["ffmpeg"] and ours <= 0.15 * times["imagemagick"] and max(short_peak, long_peak) <= 64 * 1024
sys.exit(0 if ok else 1)
PY
