#!/usr/bin/env bash
# Runs the README's recipes as printed: every line of its ```sh blocks, in a scratch folder
# holding stand-in pictures under the names the recipes use, with the built converter
# first on PATH; then compiles the device code (the ```c block that defines
# VELMORA_UNPACK_IMPLEMENTATION) against the header the recipe wrote, runs it over a
# stand-in display and checks that it shows the recipe's frames.
#   check-recipes.sh SOURCE_DIR CONVERTER
# A line whose first program is not installed (ffmpeg, xxd) is skipped, and said so.
set -euo pipefail
root=$(realpath "$1")
converter=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

mkdir -p bin docs slides
ln -s "$converter" bin/velmora-convert
export PATH=$work/bin:$PATH
cp "$root/docs/photo.jpg" docs/photo.jpg
cp "$root/docs/photo.jpg" photo.jpg
cp "$root/resources/sample.png" logo.png
cp "$root/tests/testdata/pngsuite/basn6a08.png" icon.png
cp "$root/tests/web/clips/disposal.gif" spinner.gif
cp "$root/docs/photo.jpg" slides/field.jpg
cp "$root/tests/testdata/jpeg/generated/testorig-444.jpg" slides/testorig.jpg
if command -v ffmpeg >/dev/null; then
    ffmpeg -v error -f lavfi -i testsrc2=size=320x180:rate=25 -t 1 -pix_fmt yuv420p film.mp4
fi

status=0
ran=0
# One command a line; each ```sh block's lines in order.
awk '/^```sh$/ { inside = 1; next } /^```/ { inside = 0 } inside' "$root/README.md" >recipes.txt
while IFS= read -r line; do
    [ -n "$line" ] || continue
    for program in $(sed 's/|/\n/g' <<<"$line" | awk '{ print $1 }'); do
        if ! command -v "$program" >/dev/null; then
            echo "skipped, $program is not installed: $line"
            continue 2
        fi
    done
    echo "+ $line"
    if ! bash -o pipefail -c "$line" </dev/null; then
        echo "the recipe failed: $line"
        status=1
    fi
    ran=$((ran + 1))
done <recipes.txt
[ "$ran" -gt 0 ] || { echo "no recipe found in README.md"; exit 1; }

# The device code, with a display that keeps what it is sent and saves it at each delay.
awk '/^```c$/ { inside = 1; block = ""; next }
     /^```/ && inside { inside = 0; if (block ~ /VELMORA_UNPACK_IMPLEMENTATION/) print block; next }
     inside { block = block $0 "\n" }' "$root/README.md" >device.c
if [ ! -s device.c ]; then
    echo "no device code in README.md"
    exit 1
fi
velmora-convert --frames spinner.gif -o spinner.rgb565 2>/dev/null
frames=$(($(stat -c %s spinner.rgb565) / 105600))
cat >display.c <<C
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
static uint8_t screen[220][240][2];
static uint16_t left, right, x, y;
static int shown;
void lcd_set_window(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1) {
    (void)y1;
    left = x = x0, right = x1, y = y0;
}
void lcd_write(const uint8_t *bytes, uint32_t count) {
    for (uint32_t i = 0; i < count; i += 2) {
        screen[y][x][0] = bytes[i], screen[y][x][1] = bytes[i + 1];
        if (++x > right) x = left, ++y;
    }
}
void sleep_ms(uint32_t ms) {
    (void)ms;
    fwrite(screen, 1, sizeof screen, stdout);
    if (++shown == $frames) exit(0);
}
int play(void);
int main(void) { return play(); }
C
if ! cc -std=c99 -Wall -Wextra -Werror -pedantic -I"$root/decoder" device.c display.c -o device; then
    echo "the README's device code does not compile"
    exit 1
fi
./device >shown.rgb565 || { echo "the README's device code failed: $?"; exit 1; }
cmp shown.rgb565 spinner.rgb565 || { echo "the README's device code does not show the clip's frames"; status=1; }
exit $status
