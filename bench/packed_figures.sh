#!/usr/bin/env bash
# The figures of packed files in docs/performance.md: the packed size as a fraction of raw for each
# method, on the reader corpora's pictures as frames, interface pictures made here (flat
# colours, text, icons), photos and two generated clips; then the device's decoder against
# liblz4's LZ4_decompress_safe on the same LZ4 blocks (MB/s of output).
#   bench/packed_figures.sh [BUILD_DIR]   (built with -DVELMORA_BENCH=ON; default build-bench)
# Needs ImageMagick (convert) and the DejaVu fonts.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
converter=$build/src/cli/velmora-convert
sizes=$build/bench/packed_sizes
speed=$build/bench/unpack_bench
for tool in "$converter" "$sizes" "$speed"; do
    [ -x "$tool" ] || { echo "$tool not found: build with -DVELMORA_BENCH=ON" >&2; exit 1; }
done
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
[ -f "$font" ] || { echo "the DejaVu fonts (fonts-dejavu-core) are needed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus" "$work/ui" "$work/photo" "$work/ui-clip" "$work/video-clip" "$work/still-camera-clip"

# Every corpus picture the converter opens, as its frame (one at a time: several share
# a name in different folders).
i=0
while IFS= read -r -d '' picture; do
    i=$((i + 1))
    "$converter" "$picture" -o "$work/corpus/$i.rgb565" >/dev/null 2>&1 || true
done < <(find tests/testdata -type f ! -name '*.md' ! -name 'LICENSE*' ! -name 'README*' -print0)

# Interface pictures, 176 x 220 like the preview: a settings screen of flat panels and
# text, a grid of icons, a status screen with large figures, and a dialog.
bench/interface_pictures.sh "$work/ui"
ui() { convert -size 176x220 "$@"; }
"$converter" "$work"/ui/*.png -d "$work/ui" >/dev/null 2>&1

# Photos: the libjpeg-turbo test photo and Pillow's portrait.
"$converter" tests/testdata/jpeg/libjpeg-turbo/testorig.jpg tests/testdata/jpeg/pillow/hopper.jpg \
    -d "$work/photo" >/dev/null 2>&1

# Clips of 30 frames: an interface (a progress bar growing under a spinner, a counter
# changing), a video excerpt panning slowly across the test photo (scaled up, as a camera
# pan would be: every pixel moves), and one from a still camera (Pillow's portrait, small,
# crossing the test photo).
for k in $(seq -w 0 29); do
    n=$((10#$k)); angle=$((n * 24)); width=$((10 + n * 5))
    ui xc:'#1e272e' -font "$font" -fill white -pointsize 15 -annotate +40+60 "Updating $((n * 100 / 29)) %" \
       -fill '#485460' -draw 'rectangle 12,150 163,162' -fill '#0fbcf9' -draw "rectangle 12,150 $((12 + width)),162" \
       -fill none -stroke '#0fbcf9' -strokewidth 4 -draw "arc 68,84 108,124 $angle,$((angle + 270))" \
       "$work/ui-clip/f$k.png"
    convert tests/testdata/jpeg/libjpeg-turbo/testorig.jpg -resize 200% -crop "176x220+$((n * 4))+$((n * 2))" +repage \
        "$work/video-clip/f$k.ppm"
    convert tests/testdata/jpeg/libjpeg-turbo/testorig.jpg -resize 200% -crop 176x220+40+20 +repage \
        \( tests/testdata/jpeg/pillow/hopper.jpg -resize 48x48 \) -geometry "+$((n * 4))+$((80 + n))" -composite \
        "$work/still-camera-clip/f$k.ppm"
done
"$converter" "$work"/ui-clip/*.png -d "$work/ui-clip" >/dev/null 2>&1
"$converter" "$work"/video-clip/*.ppm -d "$work/video-clip" >/dev/null 2>&1
"$converter" "$work"/still-camera-clip/*.ppm -d "$work/still-camera-clip" >/dev/null 2>&1

echo '| Frames | Count | rle | lz4 | lz4, one band a frame | rle --delta | lz4 --delta |'
echo '|---|---|---|---|---|---|---|'
"$sizes" "reader corpora" "$work"/corpus/*.rgb565
"$sizes" "interface pictures" "$work"/ui/*.rgb565
"$sizes" "photos" "$work"/photo/*.rgb565
"$sizes" "interface clip" --clip "$work"/ui-clip/*.rgb565
"$sizes" "video clip, camera panning" --clip "$work"/video-clip/*.rgb565
"$sizes" "video clip, still camera" --clip "$work"/still-camera-clip/*.rgb565
for name in settings icons status dialog; do
    "$sizes" "$name" "$work/ui/$name.rgb565"
done

echo
echo "Decoder speed, MB/s of output words (median of 5 runs, CPU time):"
echo
"$speed" --benchmark_min_time=0.3 --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
    --benchmark_out="$work/speed.json" --benchmark_out_format=json \
    "$work/photo/testorig.rgb565" "$work/photo/hopper.rgb565" "$work/ui/settings.rgb565" "$work/ui/icons.rgb565" \
    "$work/ui/status.rgb565" >/dev/null 2>&1
/usr/bin/python3 - "$work/speed.json" <<'PY'
import json, sys
rates = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("aggregate_name") == "median":
        method, decoder, frame = b["run_name"].split("/")
        rates[(frame, method + "/" + decoder)] = b["bytes_per_second"] / 1e6
print("| Frame | velmora_unpack.h lz4 | LZ4_decompress_safe | Ratio | velmora_unpack.h rle | vmu_decode_frame (lz4 file) |")
print("|---|---|---|---|---|---|")
for frame in dict.fromkeys(f for f, _ in rates):
    ours, ref = rates[(frame, "lz4/velmora_unpack")], rates[(frame, "lz4/LZ4_decompress_safe")]
    print(f"| {frame} | {ours:,.0f} | {ref:,.0f} | {ours / ref:.2f}x | {rates[(frame, 'rle/velmora_unpack')]:,.0f} "
          f"| {rates[(frame, 'file_lz4/vmu_decode_frame')]:,.0f} |")
PY
