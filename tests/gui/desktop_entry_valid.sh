#!/usr/bin/env bash
# The desktop entry passes desktop-file-validate without an error or a warning.
#   desktop_entry_valid.sh DESKTOP_FILE
# Exits 77 (skipped) when desktop-file-validate (desktop-file-utils) is missing.
set -euo pipefail
command -v desktop-file-validate >/dev/null || { echo "desktop-file-validate is missing: skipped"; exit 77; }
status=0
report=$(desktop-file-validate "$1") || status=$?
echo "$report"
[ "$status" = 0 ] && ! grep -qE ': (error|warning):' <<<"$report"
