#!/usr/bin/env bash
# Peak memory of a turned, full-screen sprite made from a 24 MP picture: the painter keeps
# only the painted part, and turns it at the end, so memory does not grow with the
# picture. Prints one table row per picture kind, and exits 1 when a peak exceeds 32 MiB
# (for a TIFF in one strip, 32 MiB more than the strip as stored, which libtiff holds).
#   bench/sprites_memory.sh [CONVERTER]   (default build/src/cli/velmora-convert)
# Needs ImageMagick (convert), cjpeg (libjpeg-turbo-progs) and GNU time (/usr/bin/time).
set -euo pipefail
converter=${1:-build/src/cli/velmora-convert}
[ -x "$converter" ] || { echo "$converter not found" >&2; exit 1; }
for tool in convert cjpeg /usr/bin/time; do
    command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 1; }
done
limit_mib=32

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# A photo-like 6000 x 4000 picture, as bench/figures.sh makes it.
convert -size 6000x4000 -seed 7 plasma:fractal -depth 8 "$work/big.ppm"
cjpeg -quality 90 -outfile "$work/big.jpg" "$work/big.ppm"
convert "$work/big.ppm" PNG24:"$work/big.png"
convert "$work/big.ppm" -alpha set -channel A -evaluate set 80% PNG32:"$work/big-rgba.png"
convert "$work/big.ppm" -compress LZW "$work/big.tiff"
convert "$work/big.ppm" -compress Zip -define tiff:rows-per-strip=4000 "$work/big-strip.tiff"

peak_kib() { /usr/bin/time -v "$@" 2>&1 >/dev/null | awk '/Maximum resident/ { print $6 }'; }

status=0
echo '| Picture | Options | Peak memory | Without options |'
echo '|---|---|---|---|'
for picture in big.jpg big.png big-rgba.png big.tiff big-strip.tiff; do
    kinds=()
    limit_kib=$((limit_mib * 1024))
    case "$picture" in
    big.tiff) kinds=(--all-kinds) ;;
    big-strip.tiff)
        kinds=(--all-kinds)
        limit_kib=$((limit_kib + $(stat -c %s "$work/$picture") / 1024))
        ;;
    esac
    for options in "--rotate 90 --size 240x220" "--rotate 90 --size 240x220 --fit cover --anchor centre" \
                   "--rotate 270 --flip h --size 240x220 --alpha a8"; do
        # shellcheck disable=SC2086
        sprite=$(peak_kib "$converter" "${kinds[@]}" "$work/$picture" -o "$work/out" $options)
        plain=$(peak_kib "$converter" "${kinds[@]}" "$work/$picture" -o "$work/out")
        printf '| 6000 x 4000 %s | `%s` | %.1f MiB | %.1f MiB |\n' "${picture#big}" "$options" \
            "$(echo "$sprite / 1024" | bc -l)" "$(echo "$plain / 1024" | bc -l)"
        if [ "$sprite" -gt "$limit_kib" ]; then
            echo "over $((limit_kib / 1024)) MiB" >&2
            status=1
        fi
    done
done
exit $status
