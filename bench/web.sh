#!/usr/bin/env bash
# The web build's speed: velmora-convert's conversion as the page runs it (the WebAssembly
# module under node, one thread) against the native converter held to one core (taskset),
# for 24 MP pictures of four kinds, side by side in one run, as ratios of the mean times.
#   bench/web.sh [NATIVE_BUILD] [WEB_BUILD] [PICTURES]   (defaults build-bench and build-web;
#   the native one a Release build, the web one from scripts/build-web; PICTURES: a folder
#   where the pictures are made once and kept, for runs one after another)
# Needs ImageMagick (convert), cjpeg (libjpeg-turbo-progs) and hyperfine.
set -euo pipefail
cd "$(dirname "$0")/.."
native=${1:-build-bench}/src/cli/velmora-convert
module=${2:-build-web}/src/web/velmora-module.js
source scripts/web-environment
for file in "$native" "$module"; do
    [ -f "$file" ] || { echo "$file not found" >&2; exit 1; }
done
for tool in convert cjpeg hyperfine taskset; do
    command -v "$tool" >/dev/null || { echo "$tool is needed" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pictures=${3:-$work}
mkdir -p "$pictures"
# The pictures of bench/figures.sh: 6000 x 4000 plasma noise, detail everywhere.
if [ ! -f "$pictures/big.bmp" ]; then
    convert -size 6000x4000 -seed 7 plasma:fractal -depth 8 "$pictures/big.ppm"
    cjpeg -quality 90 -outfile "$pictures/big.jpg" "$pictures/big.ppm"
    convert "$pictures/big.ppm" PNG24:"$pictures/big.png"
    convert "$pictures/big.ppm" -type TrueColor BMP3:"$pictures/big.bmp"
fi

# Mean seconds of the native converter on one core: the time that passed and its CPU time.
native_mean() {
    hyperfine -N --warmup 1 --runs "$2" --export-json "$work/r.json" \
        "taskset -c 0 '$native' '$1' -o /dev/null" >/dev/null 2>&1
    /usr/bin/python3 -c 'import json,sys; r=json.load(open(sys.argv[1]))["results"][0]; print(r["mean"], r["user"]+r["system"])' "$work/r.json"
}

# The machine's load beside the figures: on a shared machine the times that passed vary
# with it, the CPU times much less.
echo "Load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
echo '| 24 MP picture | WebAssembly (node) | native, one core | Ratio | CPU time, WebAssembly / native | Ratio of CPU times |'
echo '|---|---|---|---|---|---|'
for kind in jpg png ppm bmp; do
    runs=5
    [ "$kind" = png ] && runs=3
    picture=$pictures/big.$kind
    read -r native_seconds native_cpu < <(native_mean "$picture" $runs)
    # The module loaded once, as the page's worker keeps it; each run reads the file and converts it.
    read -r web_seconds web_cpu < <("$node" "$PWD/bench/web-convert.js" "$module" "$picture" $runs)
    printf '| %s | %.1f ms | %.1f ms | %.2f× | %.1f ms / %.1f ms | %.2f× |\n' "$kind" \
        "$(echo "$web_seconds * 1000" | bc -l)" "$(echo "$native_seconds * 1000" | bc -l)" \
        "$(echo "$web_seconds / $native_seconds" | bc -l)" \
        "$(echo "$web_cpu * 1000" | bc -l)" "$(echo "$native_cpu * 1000" | bc -l)" "$(echo "$web_cpu / $native_cpu" | bc -l)"
done
echo "Load average at end: $(cut -d' ' -f1-3 /proc/loadavg)"
