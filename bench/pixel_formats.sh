#!/usr/bin/env bash
# What each pixel format costs against the window's RGB565, whole processes side by side in
# one hyperfine run, on a 24 MP photo-like JPEG painted into the box and into a large
# sprite (where the encoding, not the decoding, is most of the work), with each run's
# peak memory (/usr/bin/time -v). Prints a Markdown table and the load.
#   bench/pixel_formats.sh [path/to/velmora-convert]
# Needs ImageMagick (convert), cjpeg (libjpeg-turbo-progs) and hyperfine.
set -euo pipefail
converter=${1:-build/src/cli/velmora-convert}
[ -x "$converter" ] || { echo "$converter not found" >&2; exit 1; }
for tool in convert cjpeg hyperfine; do
    command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
convert -size 6000x4000 -seed 7 plasma:fractal -depth 8 "$work/big.ppm"
cjpeg -quality 90 -outfile "$work/big.jpg" "$work/big.ppm"
rm "$work/big.ppm"

# name|options, against the first row of each group.
formats=(
    "rgb565|"
    "rgb888|--pixel-format rgb888"
    "argb8888|--pixel-format argb8888"
    "rgb444|--pixel-format rgb444"
    "grey4, Atkinson|--pixel-format grey4 --dither atkinson"
    "mono, pages|--pixel-format mono --scan pages"
    "i4, --palette grey4|--pixel-format i4 --palette grey4"
    "i8, --palette auto|--pixel-format i8 --palette auto"
    "i8, --palette auto, Floyd-Steinberg|--pixel-format i8 --palette auto --dither floyd-steinberg"
)
means() { /usr/bin/python3 -c 'import json,sys; print(" ".join(str(r["mean"]) for r in json.load(open(sys.argv[1]))["results"]))' "$1"; }
peak_mib() { /usr/bin/time -v "$@" 2>&1 >/dev/null | awk '/Maximum resident/ { printf "%.1f", $6 / 1024 }'; }

table() {  # title, extra options
    local title=$1 extra=$2 commands=()
    for f in "${formats[@]}"; do
        commands+=("$converter $work/big.jpg -o /dev/null $extra ${f#*|}")
    done
    hyperfine -N --warmup 2 --runs 10 --export-json "$work/r.json" "${commands[@]}" >/dev/null 2>&1
    read -r -a times < <(means "$work/r.json")
    echo
    echo "$title"
    echo
    echo '| Pixel format | Mean | Against rgb565 | Peak memory |'
    echo '|---|---|---|---|'
    for i in "${!formats[@]}"; do
        local f=${formats[$i]}
        # shellcheck disable=SC2086
        printf '| %s | %.1f ms | %.2f× | %s MiB |\n' "${f%%|*}" "$(echo "${times[$i]} * 1000" | bc -l)" \
            "$(echo "${times[$i]} / ${times[0]}" | bc -l)" "$(peak_mib $converter "$work/big.jpg" -o /dev/null $extra ${f#*|})"
    done
}

echo "Load: $(uptime)"
table "24 MP JPEG into the box (176 x 117 painted)" ""
table "24 MP JPEG into a 1920 x 1280 sprite" "--size 1920x1280"
