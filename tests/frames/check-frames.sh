#!/usr/bin/env bash
# Checks every corpus file's frame against the pinned table: the SHA-256 of the frame the
# converter writes, or the message it prints when it refuses the file.
#
#   check-frames.sh TABLE TESTDATA CONVERTER [WRAPPER...]      compare, list every difference
#   check-frames.sh --update TABLE TESTDATA CONVERTER [WRAPPER...]  write the table anew
#
# CHECK_FRAMES_OPTIONS (default none) are given to every conversion, and with --update
# CHECK_FRAMES_PATHS (an extended regular expression, default every file) picks the
# pictures of a table made for them.
# WRAPPER runs the converter (for example "wine" for the Windows build). Pictures are named
# relative to TESTDATA, so the same table serves every platform. CHECK_FRAMES_JOBS (default
# 4) converters run at once: under Wine a start costs more waiting than work.
set -uo pipefail

update=0
if [ "${1:-}" = "--update" ]; then update=1; shift; fi
[ $# -ge 3 ] || { echo "usage: $0 [--update] TABLE TESTDATA CONVERTER [WRAPPER...]" >&2; exit 2; }
table=$(realpath -m "$1"); testdata=$2; converter=$(realpath "$3"); shift 3
wrapper=("$@")
read -r -a options <<<"${CHECK_FRAMES_OPTIONS:-}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$testdata" || exit 2

# One line per corpus file: PATH<TAB>frame SHA256, or PATH<TAB>error MESSAGE; SCRATCH
# names this run's own frame and message files. The frame is named after its picture, as
# the web page names it, so that the names a C header makes of it are the same everywhere.
convert_one() {
    "${wrapper[@]}" "$converter" "${options[@]}" "$1" -o "$2.frame" 2>"$2.err" >/dev/null
}

result_of() {
    local picture=$1
    local folder=$2.d
    mkdir -p "$folder"
    local stem=${picture##*/}
    local scratch=$folder/${stem%.*}
    convert_one "$picture" "$scratch"
    local status=$?
    # The converter never fails without a message; under a wrapper (Wine) a process now and
    # then ends at its start with no word, so such a failure is tried once more there.
    if ((status != 0 && ${#wrapper[@]})) && [ ! -s "$scratch.err" ]; then
        convert_one "$picture" "$scratch"
        status=$?
    fi
    if ((status == 0)); then
        printf '%s\tframe %s\n' "$picture" "$(sha256sum <"$scratch.frame" | cut -d' ' -f1)"
    else
        # A failure without a message (a crash, or the wrapper failing to start it) says how
        # the process ended instead.
        local message
        message=$(tr -d '\r' <"$scratch.err" | head -n1)
        printf '%s\terror %s\n' "$picture" "${message:-(no message, exit status $status)}"
    fi
    rm -rf "$folder"
}

# The result lines for the pictures named on standard input, in their order.
results_of() {
    local jobs=${CHECK_FRAMES_JOBS:-4} count=0 picture i
    while IFS= read -r picture; do
        while (($(jobs -rp | wc -l) >= jobs)); do wait -n; done
        result_of "$picture" "$work/$count" >"$work/$count.line" &
        count=$((count + 1))
    done
    wait
    for ((i = 0; i < count; i++)); do cat "$work/$i.line"; done
}

if ((update)); then
    find . -type f ! -name SOURCES.md | sed 's|^\./||' | grep -E "${CHECK_FRAMES_PATHS:-.}" | LC_ALL=C sort |
        results_of >"$work/table"
    cp "$work/table" "$table"
    echo "wrote $(wc -l <"$table") lines to $table"
    exit 0
fi

cut -f1 "$table" | results_of >"$work/now"
checked=0 differ=0
while IFS=$'\t' read -r picture expected && IFS=$'\t' read -r _ actual <&3; do
    checked=$((checked + 1))
    if [ "$actual" != "$expected" ]; then
        differ=$((differ + 1))
        printf '%s\n  pinned: %s\n  now:    %s\n' "$picture" "$expected" "$actual"
    fi
done <"$table" 3<"$work/now"
echo "$checked corpus files checked, $differ differ from the pinned table"
[ "$checked" -gt 0 ] && [ "$differ" -eq 0 ]
