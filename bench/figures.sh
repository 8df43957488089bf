#!/usr/bin/env bash
# The figures of docs/performance.md: velmora-convert against the tool that does the least a peer
# can do for each file, whole processes side by side in one run (hyperfine), as ratios of
# the mean times, and the converter's peak memory (/usr/bin/time -v).
#   bench/figures.sh [BUILD_DIR] [jpeg]   (BUILD_DIR built with -DVELMORA_BENCH=ON; default
#   build-bench; `jpeg` measures the two JPEG rows only)
# Needs ImageMagick (convert), cjpeg/djpeg (libjpeg-turbo-progs), hyperfine and Pillow
# (python3-pil).
set -euo pipefail
build=${1:-build-bench}
only=${2:-}
converter=$build/src/cli/velmora-convert
spng=$build/bench/spng_decode
for tool in "$converter" "$spng"; do
    [ -x "$tool" ] || { echo "$tool not found: build with -DVELMORA_BENCH=ON" >&2; exit 1; }
done
for tool in convert cjpeg djpeg hyperfine; do
    command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 1; }
done
/usr/bin/python3 -c 'import PIL' || { echo "Pillow (python3-pil) is needed" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A photo-like 6000 x 4000 picture: plasma noise has detail everywhere.
convert -size 6000x4000 -seed 7 plasma:fractal -depth 8 "$work/big.ppm"
cjpeg -quality 90 -outfile "$work/big.jpg" "$work/big.ppm"
if [ "$only" != jpeg ]; then
    convert "$work/big.ppm" PNG24:"$work/big.png"
    convert "$work/big.ppm" -alpha set -channel A -evaluate set 80% PNG32:"$work/big-rgba.png"
    convert "$work/big.ppm" -type TrueColor BMP3:"$work/big.bmp"
fi
convert "$work/big.ppm" -resize '176x220!' "$work/small.ppm"
cjpeg -quality 90 -outfile "$work/small.jpg" "$work/small.ppm"
cat >"$work/pillow.py" <<'PY'
import sys
from PIL import Image
with Image.open(sys.argv[1]) as picture:
    picture.reduce(34)
PY

ours() { echo "'$converter' '$1' -o /dev/null"; }
# Mean seconds of each command, hyperfine's JSON read without jq.
means() { /usr/bin/python3 -c 'import json,sys; print(" ".join(str(r["mean"]) for r in json.load(open(sys.argv[1]))["results"]))' "$1"; }
peak_mib() { /usr/bin/time -v "$@" 2>&1 >/dev/null | awk '/Maximum resident/ { printf "%.1f", $6 / 1024 }'; }

row() {  # name, picture, peer command, peer name
    local name=$1 picture=$2 peer=$3 peer_name=$4 runs=${5:-10}
    hyperfine -N --warmup 2 --runs "$runs" --export-json "$work/r.json" "$(ours "$picture")" "$peer" >/dev/null 2>&1
    read -r mine theirs < <(means "$work/r.json")
    local peak
    peak=$(peak_mib "$converter" "$picture" -o /dev/null)
    printf '| %s | %.1f ms | %s %.1f ms | %.2f× | %s MiB |\n' "$name" "$(echo "$mine * 1000" | bc -l)" \
        "$peer_name" "$(echo "$theirs * 1000" | bc -l)" "$(echo "$mine / $theirs" | bc -l)" "$peak"
}

echo '| Picture | velmora-convert | Peer | Ratio | Peak memory |'
echo '|---|---|---|---|---|'
row "24 MP baseline JPEG" "$work/big.jpg" "djpeg -outfile /dev/null $work/big.jpg" "djpeg (full scale)"
if [ "$only" != jpeg ]; then
    row "24 MP PNG, RGB" "$work/big.png" "$spng $work/big.png" "libspng to RGBA" 5
    row "24 MP PNG, RGBA" "$work/big-rgba.png" "$spng $work/big-rgba.png" "libspng to RGBA" 5
    row "24 MP BMP" "$work/big.bmp" "/usr/bin/python3 $work/pillow.py $work/big.bmp" "Pillow open + reduce"
fi
row "176 × 220 JPEG" "$work/small.jpg" "djpeg -outfile /dev/null $work/small.jpg" "djpeg" 50
[ "$only" != jpeg ] || exit 0

# Peak memory of the other kinds, each file within the limits: the reader takes the file
# in pieces, so the peak does not grow with it.
python3 - "$work" <<'PY'
import struct, sys
work = sys.argv[1]
# An icon whose one image is the BMP's pixels as a DIB (height doubled for the AND mask,
# which follows the pixels), and an icns file whose one element is the PNG.
bmp = open(f"{work}/big.bmp", "rb").read()
offset = struct.unpack_from("<I", bmp, 10)[0]
header_size = struct.unpack_from("<I", bmp, 14)[0]
width, height = struct.unpack_from("<ii", bmp, 18)
dib = bytearray(bmp[14:14 + header_size]) + bmp[offset:]
struct.pack_into("<i", dib, 8, 2 * height)
dib += bytes(((width + 31) // 32) * 4 * height)
entry = struct.pack("<BBBBHHII", 0, 0, 0, 0, 1, 24, len(dib), 6 + 16)
open(f"{work}/big.ico", "wb").write(struct.pack("<HHH", 0, 1, 1) + entry + dib)
png = open(f"{work}/big.png", "rb").read()
element = b"ic10" + struct.pack(">I", 8 + len(png)) + png
open(f"{work}/big.icns", "wb").write(b"icns" + struct.pack(">I", 8 + len(element)) + element)
PY
convert "$work/big.ppm" -compress none "$work/big-ascii.ppm"
convert "$work/big.ppm" -resize 3000x2000 -colors 64 "$work/big.xpm"
echo
echo '| Picture | File size | Peak memory |'
echo '|---|---|---|'
for picture in big.ppm:"24 MP PPM, binary" big-ascii.ppm:"24 MP PPM, text" big.xpm:"6 MP XPM, 64 colours" \
               big.ico:"24 MP ICO (one 24-bit DIB)" big.icns:"24 MP ICNS (one PNG element)"; do
    file=$work/${picture%%:*}
    printf '| %s | %s MB | %s MiB |\n' "${picture#*:}" "$(( $(stat -c %s "$file") / 1000000 ))" \
        "$(peak_mib "$converter" "$file" -o /dev/null)"
done
