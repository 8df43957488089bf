#!/usr/bin/env bash
# Every relative link and picture of README.md and docs/*.md names a file that exists, and
# a link to a heading (page.md#heading, #heading) names a heading of that page.
#   check-links.sh [SOURCE_DIR]
set -euo pipefail
root=$(realpath "${1:-$(dirname "$0")/../..}")

# The anchor GitHub gives a heading: lower case, punctuation dropped, spaces as dashes.
anchors() {
    sed -n 's/^#\{1,6\} \(.*\)$/\1/p' "$1" | tr '[:upper:]' '[:lower:]' | sed 's/[^a-z0-9 _-]//g; s/ /-/g'
}

status=0
for page in "$root"/README.md "$root"/docs/*.md; do
    folder=$(dirname "$page")
    targets=$( (grep -oE '\]\([^)]+\)' "$page" | sed -E 's/^\]\(//; s/\)$//; s/ .*//') || true)
    for target in $targets; do
        case $target in http://* | https://* | mailto:*) continue ;; esac
        file=${target%%#*}
        anchor=${target#"$file"}
        [ -n "$file" ] && path=$folder/$file || path=$page
        if [ ! -e "$path" ]; then
            echo "${page#"$root"/}: $target: no such file"
            status=1
        elif [ -n "$anchor" ] && ! anchors "$path" | grep -qx -- "${anchor#\#}"; then
            echo "${page#"$root"/}: $target: no such heading"
            status=1
        fi
    done
done
exit $status
