#!/usr/bin/env bash
# Checks every corpus file's frame against the pinned table: the SHA-256 of the frame the
# converter writes, or the message it prints when it refuses the file.
#
#   check-frames.sh TABLE TESTDATA CONVERTER [WRAPPER...]      compare, list every difference
#   check-frames.sh --update TABLE TESTDATA CONVERTER [WRAPPER...]  write the table anew
#
# WRAPPER runs the converter (for example "wine" for the Windows build). Pictures are named
# relative to TESTDATA, so the same table serves every platform.
set -uo pipefail

update=0
if [ "${1:-}" = "--update" ]; then update=1; shift; fi
[ $# -ge 3 ] || { echo "usage: $0 [--update] TABLE TESTDATA CONVERTER [WRAPPER...]" >&2; exit 2; }
table=$(realpath -m "$1"); testdata=$2; converter=$(realpath "$3"); shift 3
wrapper=("$@")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$testdata" || exit 2

# One line per corpus file: PATH<TAB>frame SHA256, or PATH<TAB>error MESSAGE.
result_of() {
    local picture=$1
    rm -f "$work/frame"
    if "${wrapper[@]}" "$converter" "$picture" -o "$work/frame" 2>"$work/err" >/dev/null; then
        printf '%s\tframe %s\n' "$picture" "$(sha256sum <"$work/frame" | cut -d' ' -f1)"
    else
        printf '%s\terror %s\n' "$picture" "$(tr -d '\r' <"$work/err" | head -n1)"
    fi
}

if ((update)); then
    find . -type f ! -name SOURCES.md | sed 's|^\./||' | LC_ALL=C sort | while IFS= read -r picture; do
        result_of "$picture"
    done >"$table"
    echo "wrote $(wc -l <"$table") lines to $table"
    exit 0
fi

checked=0 differ=0
while IFS=$'\t' read -r picture expected; do
    actual=$(result_of "$picture" | cut -f2-)
    checked=$((checked + 1))
    if [ "$actual" != "$expected" ]; then
        differ=$((differ + 1))
        printf '%s\n  pinned: %s\n  now:    %s\n' "$picture" "$expected" "$actual"
    fi
done <"$table"
echo "$checked corpus files checked, $differ differ from the pinned table"
[ "$checked" -gt 0 ] && [ "$differ" -eq 0 ]
