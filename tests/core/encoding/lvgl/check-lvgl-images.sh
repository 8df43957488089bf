#!/usr/bin/env bash
# The converter's LVGL images, read back as LVGL would read them: every C file compiled as
# C99 and as C++ (every warning an error) against the stand-in lvgl.h, its descriptor and
# data compared with the .bin of the same picture, the .bin's data with the raw frame of
# the same format (after the palette), and each compressed .bin decompressed by a model of
# its own. Usage: check-lvgl-images.sh CONVERTER PICTURE CLIP
set -euo pipefail
convert=$1 picture=$2 clip=$3
here=$(cd "$(dirname "$0")" && pwd)
cc=${CC:-cc} cxx=${CXX:-c++}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

warnings=(-Wall -Wextra -Werror -pedantic)
$cc -std=c99 "${warnings[@]}" -o bin_check "$here/lvgl_bin_check.c" -llz4
$cxx -x c++ -std=c++20 "${warnings[@]}" -o bin_check_cxx "$here/lvgl_bin_check.c" -llz4

# Compiles FILE.c with the checker as C99 and C++ and runs both: the descriptors' line(s)
# go to FILE.c.txt, their data to FILE.c.data. Extra arguments go to both compilers.
read_c() {
    local file=$1 name=$2
    shift 2
    local flags=(-DLV_LVGL_H_INCLUDE_SIMPLE -I"$here" -DIMAGE_FILE="\"$work/$file\"" -DIMAGE="$name" "$@")
    $cc -std=c99 "${warnings[@]}" "${flags[@]}" -o check_c "$here/lvgl_check.c" || { fail "$file does not compile as C99"; return 1; }
    $cxx -x c++ -std=c++20 "${warnings[@]}" "${flags[@]}" -o check_cxx "$here/lvgl_check.c" ||
        { fail "$file does not compile as C++"; return 1; }
    ./check_c "$file.data" >"$file.txt"
    ./check_cxx "$file.cxx.data" >"$file.cxx.txt"
    cmp -s "$file.data" "$file.cxx.data" && cmp -s "$file.txt" "$file.cxx.txt" || fail "$file reads differently as C++"
}

size=(--size 13x7)
# "--pixel-format i4 --palette auto" -> pixel_format_i4_palette_auto: the file's name and its image's.
name_of() { echo "$1" | tr -cs 'a-z0-9\n' '_' | sed 's/^_//; s/_$//'; }
# LVGL 9: pixel options | the colour format's id | palette entries | raw's extra options
while IFS='|' read -r options cf entries raw_options; do
    [[ -z $options ]] && continue
    read -ra args <<<"$options"
    read -ra raw_args <<<"$raw_options"
    tag=$(name_of "$options")
    "$convert" "$picture" -o "$tag.raw" "${size[@]}" "${args[@]}" "${raw_args[@]}" 2>/dev/null
    "$convert" "$picture" -o "$tag.bin" --format lvgl-bin "${size[@]}" "${args[@]}" 2>/dev/null
    "$convert" "$picture" -o "$tag.c" --format lvgl "${size[@]}" "${args[@]}" 2>/dev/null
    ./bin_check "$tag.bin" "$tag.bin.data" >"$tag.bin.txt"
    read -r got_cf flags width height stride <"$tag.bin.txt"
    [[ $got_cf == "$cf" && $flags == 0 && $width == 13 && $height == 7 ]] || fail "$options: .bin header $(cat "$tag.bin.txt")"
    palette=$((entries * 4))
    [[ $(stat -c %s "$tag.bin.data") == $((palette + $(stat -c %s "$tag.raw"))) ]] || fail "$options: data size"
    tail -c +$((palette + 1)) "$tag.bin.data" | cmp -s - "$tag.raw" || fail "$options: .bin data is not the raw frame"
    if read_c "$tag.c" "$tag"; then
        [[ $(cat "$tag.c.txt") == "$cf 0 13 7 $stride $(stat -c %s "$tag.bin.data")" ]] || fail "$options: C descriptor $(cat "$tag.c.txt")"
        cmp -s "$tag.c.data" "$tag.bin.data" || fail "$options: C data differs from the .bin's"
    fi
    for method in rle lz4; do
        "$convert" "$picture" -o "$tag.$method.bin" --format lvgl-bin --compress $method "${size[@]}" "${args[@]}" 2>/dev/null
        ./bin_check "$tag.$method.bin" "$tag.$method.data" >"$tag.$method.txt" || fail "$options: $method does not unpack"
        ./bin_check_cxx "$tag.$method.bin" "$tag.$method.cxx.data" >/dev/null || fail "$options: $method does not unpack in C++"
        read -r _ flags _ _ _ method_id packed unpacked <"$tag.$method.txt"
        [[ $flags == 8 && $method_id == $([[ $method == rle ]] && echo 1 || echo 2) ]] || fail "$options: $method header"
        # RLE unpacks to whole pixels: the data, then zeros up to the next.
        data_size=$(stat -c %s "$tag.bin.data")
        cmp -s -n "$data_size" "$tag.$method.data" "$tag.bin.data" || fail "$options: $method unpacks to other data"
        (( unpacked - data_size < 4 )) || fail "$options: $method unpacks to $unpacked bytes"
    done
    "$convert" "$picture" -o "$tag.rle.c" --format lvgl --compress rle "${size[@]}" "${args[@]}" 2>/dev/null
    if read_c "$tag.rle.c" "${tag}_rle"; then
        [[ $(cut -d' ' -f1-2 "$tag.rle.c.txt") == "$cf 8" ]] || fail "$options: compressed C descriptor $(cat "$tag.rle.c.txt")"
        tail -c +13 "$tag.rle.bin" | cmp -s - "$tag.rle.c.data" || fail "$options: compressed C data differs from the .bin's"
    fi
done <<'CASES'
--pixel-format rgb565|18|0|
--pixel-format rgb565 --byte-order big|27|0|
--pixel-format rgb565a8|20|0|
--alpha a8|20|0|
--pixel-format argb8565|19|0|
--pixel-format rgb888|15|0|--colour-order bgr
--pixel-format xrgb8888|17|0|
--pixel-format argb8888|16|0|
--pixel-format argb1555|22|0|
--pixel-format argb4444|23|0|
--pixel-format grey8|6|0|
--pixel-format al88|21|0|
--pixel-format a8|14|0|
--pixel-format a4|13|0|
--pixel-format a2|12|0|
--pixel-format a1|11|0|
--pixel-format i1 --palette bw|7|2|
--pixel-format i2 --palette grey4|8|4|
--pixel-format i4 --palette auto|9|16|
--pixel-format i8 --palette auto --alpha key=FF00FF|10|256|
--pixel-format mono|7|2|
--pixel-format grey4|9|16|
--pixel-format grey2|8|4|
CASES

# LVGL 8: pixel options | lv_img_cf_t | palette entries | LV_COLOR_DEPTH LV_COLOR_16_SWAP
while IFS='|' read -r options cf entries depth swap; do
    [[ -z $options ]] && continue
    read -ra args <<<"$options"
    tag=v8_$(name_of "$options")
    "$convert" "$picture" -o "$tag.raw" "${size[@]}" "${args[@]}" 2>/dev/null
    "$convert" "$picture" -o "$tag.c" --format lvgl8 "${size[@]}" "${args[@]}" 2>/dev/null
    read_c "$tag.c" "$tag" -DLVGL8 -DLV_COLOR_DEPTH="$depth" -DLV_COLOR_16_SWAP="$swap" || continue
    raw_size=$(stat -c %s "$tag.raw")
    [[ $(cat "$tag.c.txt") == "$cf 0 13 7 0 $((entries * 4 + raw_size))" ]] || fail "$options: LVGL 8 descriptor $(cat "$tag.c.txt")"
    tail -c +$((entries * 4 + 1)) "$tag.c.data" | cmp -s - "$tag.raw" || fail "$options: LVGL 8 data is not the raw frame"
done <<'CASES'
--pixel-format rgb565|4|0|16|0
--pixel-format rgb565 --byte-order big|4|0|16|1
--pixel-format rgb565 --alpha key=00FF00|6|0|16|0
--pixel-format argb8565|5|0|16|0
--pixel-format rgb332|4|0|8|0
--pixel-format xrgb8888|4|0|32|0
--pixel-format argb8888|5|0|32|0
--pixel-format grey8|10|256|16|0
--pixel-format a4|13|0|16|0
--pixel-format i4 --palette auto|9|16|16|0
--pixel-format mono|7|2|16|0
CASES

# A true-colour LVGL 8 image stops a build of another colour depth or byte swap.
for wrong in "-DLV_COLOR_DEPTH=32" "-DLV_COLOR_16_SWAP=1"; do
    if $cc -std=c99 -DLV_LVGL_H_INCLUDE_SIMPLE -I"$here" -DIMAGE_FILE="\"$work/v8_pixel_format_rgb565.c\"" \
        -DIMAGE=v8_pixel_format_rgb565 -DLVGL8 "$wrong" -o /dev/null "$here/lvgl_check.c" 2>/dev/null; then
        fail "an LVGL 8 RGB565 image builds with $wrong"
    fi
done

# A clip: one image a frame, their array, count and delays; the frames' data the raw clip.
"$convert" --frames "$clip" -o clip.raw --size 16x16 2>/dev/null
"$convert" --frames "$clip" -o clip.c --format lvgl --size 16x16 2>/dev/null
frames=0
if read_c clip.c clip -DCLIP; then
    frames=$(grep -c '^18 0 16 16 32 512$' clip.c.txt || true)
    [[ $frames -ge 2 && $frames == $(( $(stat -c %s clip.raw) / 512 )) ]] || fail "clip: $frames frames in $(cat clip.c.txt)"
    cmp -s clip.c.data clip.raw || fail "clip: the frames' data is not the raw clip"
    read -ra delays < <(sed -n "$((frames + 1))p" clip.c.txt)
    total=0; for d in "${delays[@]}"; do total=$((total + d)); done
    [[ ${#delays[@]} == "$frames" && $(sed -n "$((frames + 2))p" clip.c.txt) == "$total" ]] || fail "clip: delays"
fi

# And as LVGL 8's images.
"$convert" --frames "$clip" -o clip8.c --format lvgl8 --size 16x16 2>/dev/null
if read_c clip8.c clip8 -DCLIP -DLVGL8; then
    [[ $(grep -c '^4 0 16 16 0 512$' clip8.c.txt || true) == "$frames" ]] || fail "LVGL 8 clip: $(cat clip8.c.txt)"
    cmp -s clip8.c.data clip.raw || fail "LVGL 8 clip: the frames' data is not the raw clip"
fi

# Pinned: any change to these bytes must be meant.
pin() {
    local file=$1 expected=$2
    [[ $(sha256sum <"$file" | cut -d' ' -f1) == "$expected" ]] || fail "$file is no longer the pinned one: $(sha256sum <"$file")"
}
pin pixel_format_i4_palette_auto.c 8bfdb563a9ba5042ebe67483d2ad49cfc46958290dece48bfe1a2863325555c0
pin pixel_format_rgb565.rle.bin eff9b7e437ba9f702caf0eaa7d56ad5e4a0917d9249da3849270ec6cbf0f2686
pin pixel_format_argb8888.bin 3bd88990c911717e7ce68ae974b954794db6386c9c79660c043e704d32a99468
pin v8_pixel_format_rgb565_alpha_key_00_00.c 2471607be26d54b70f070c3cd6c0a77d600bb9c83bf2abd7d941aac8179d33f4

if ((failures)); then
    echo "$failures LVGL image checks failed" >&2
    exit 1
fi
echo "LVGL images read back as the raw frames"
