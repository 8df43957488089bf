#!/usr/bin/env bash
# Runs a Windows program under Wine for CTest. Now and then Wine itself fails around a
# program: it ends the process at its start without a word (every program here says
# something when it fails: a test runner always prints), or the Linux loader stops Wine at
# its exit with an assertion of its own ("Inconsistency detected by ld.so: ..."). Such a
# run says nothing of the program, so the program is run again.
#   wine-run.sh PROGRAM.exe ARGS...
# What the program writes is all that reaches standard output and standard error, since
# tests compare it. The runner's own notice of a second run goes to WINE_RUN_LOG (default
# $TMPDIR/wine-run.log), which scripts/test-windows shows at its end.
# WINE_RUN_WINE names the Wine to run (default wine), so that a test can stand in for it.
set -uo pipefail
log=${WINE_RUN_LOG:-${TMPDIR:-/tmp}/wine-run.log}
wine=${WINE_RUN_WINE:-wine}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
run() {
    "$wine" "$@" >"$work/out" 2>"$work/err"
}
run "$@"
status=$?
wine_failed() {
    ((status != 0)) || return 1
    if [ ! -s "$work/out" ] && [ ! -s "$work/err" ]; then
        why="ended at its start without output"
    elif grep -q '^Inconsistency detected by ld\.so: ' "$work/err"; then
        why="was stopped by the loader's assertion: $(grep -m1 '^Inconsistency detected by ld\.so: ' "$work/err")"
    else
        return 1
    fi
}
# At most two more runs: Wine failing the same program twice running is rare already.
for _ in 1 2; do
    wine_failed || break
    printf '%s: %s %s (exit status %s): run once more\n' \
        "$(date -u +%FT%TZ)" "$*" "$why" "$status" >>"$log" 2>/dev/null || true
    run "$@"
    status=$?
done
cat "$work/out"
cat "$work/err" >&2
exit "$status"
