#!/usr/bin/env bash
# The Windows tests' runner (cmake/wine-run.sh) with a stand-in for Wine that fails the first
# run of a program as Wine now and then does (ended at its start without a word, or stopped
# at its exit by the loader's assertion): the runner runs it once more, its own notice goes
# to its log, and what the test sees (output, messages, exit status) is the program's alone,
# also through the pinned-table check.
#   wine_run_test.sh SOURCE_DIR
set -uo pipefail
source_dir=$1
runner=$source_dir/cmake/wine-run.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

# The stand-in "wine PROGRAM ARGS": PROGRAM is a program's file or a shell line run as one.
# With the file first-run present, the first run of each program is that file's shell line
# instead.
cat >"$work/wine" <<'STAND_IN'
#!/usr/bin/env bash
line=$1; shift
mark=$STAND_IN_DIR/ran-$(printf '%s' "$line $*" | sha256sum | cut -c1-16)
if [ -e "$STAND_IN_DIR/first-run" ] && [ ! -e "$mark" ]; then
    touch "$mark"
    exec bash "$STAND_IN_DIR/first-run"
fi
touch "$mark"
[ -f "$line" ] && exec "$line" "$@"
exec bash -c "$line" program "$@"
STAND_IN
chmod +x "$work/wine"
export PATH=$work:$PATH WINE_RUN_WINE=$work/wine STAND_IN_DIR=$work WINE_RUN_LOG=$work/reruns.log

# runs CASE_NAME PROGRAM_LINE EXPECTED_OUT EXPECTED_ERR EXPECTED_STATUS EXPECTED_RERUNS
check_run() {
    local name=$1 line=$2 out=$3 err=$4 status=$5 reruns=$6
    rm -f "$work"/ran-* "$WINE_RUN_LOG"
    "$runner" "$line" >"$work/out" 2>"$work/err"
    local got=$?
    [ "$got" = "$status" ] || fail "$name: exit status $got, expected $status"
    [ "$(cat "$work/out")" = "$out" ] || fail "$name: output '$(cat "$work/out")', expected '$out'"
    [ "$(cat "$work/err")" = "$err" ] || fail "$name: messages '$(cat "$work/err")', expected '$err'"
    local logged=0
    [ -f "$WINE_RUN_LOG" ] && logged=$(wc -l <"$WINE_RUN_LOG")
    [ "$logged" = "$reruns" ] || fail "$name: $logged notes of a second run, expected $reruns"
}

rm -f "$work/first-run"
check_run "plain success" 'echo frame' frame '' 0 0
check_run "a failure that speaks counts at once" 'echo "Stream read error" >&2; exit 1' '' 'Stream read error' 1 0
echo 'exit 1' >"$work/first-run"
check_run "silent end, then a message" 'echo "Stream read error" >&2; exit 1' '' 'Stream read error' 1 1
check_run "silent end, then success" 'echo frame; echo note >&2' frame note 0 1
grep -qs 'ended at its start without output' "$WINE_RUN_LOG" || fail "the log does not say why it ran the program again"
cat >"$work/first-run" <<'LOADER'
echo "Inconsistency detected by ld.so: dl-fini.c: 87: _dl_fini: Assertion \`ns != LM_ID_BASE || i == nloaded' failed!" >&2
exit 127
LOADER
check_run "the loader's assertion, then success" 'echo frame' frame '' 0 1
check_run "the loader's assertion, then a message" 'echo "Stream read error" >&2; exit 1' '' 'Stream read error' 1 1

# The pinned-table check reads a refused picture's first message line: through the runner,
# a second run must leave it the program's own.
echo 'exit 1' >"$work/first-run"
mkdir -p "$work/data"
printf 'x' >"$work/data/huge-claims.tga"
printf 'huge-claims.tga\terror Stream read error\n' >"$work/table.tsv"
printf '#!/bin/sh\necho "Stream read error" >&2; exit 1\n' >"$work/converter"
chmod +x "$work/converter"
rm -f "$work"/ran-* "$WINE_RUN_LOG"
if ! CHECK_FRAMES_JOBS=1 "$source_dir/tests/frames/check-frames.sh" "$work/table.tsv" "$work/data" \
        "$work/converter" "$runner" >"$work/check.out" 2>&1; then
    fail "the pinned-table check through the runner: $(cat "$work/check.out")"
fi
[ -s "$WINE_RUN_LOG" ] || fail "the pinned-table check did not meet a silent first run"

if ((failures)); then
    echo "$failures failed"
    exit 1
fi
echo "wine-run.sh: every case passed"
