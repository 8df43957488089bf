#!/usr/bin/env bash
# Draws four interface pictures of 176 x 220, like the preview, into FOLDER: a settings
# screen of flat panels and text (settings.png), a grid of icons (icons.png), a status
# screen with large figures (status.png) and a dialog (dialog.png).
#   bench/interface_pictures.sh FOLDER
# Needs ImageMagick (convert) and the DejaVu fonts.
set -euo pipefail
folder=$1
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
[ -f "$font" ] || { echo "the DejaVu fonts (fonts-dejavu-core) are needed" >&2; exit 1; }
mkdir -p "$folder"

ui() { convert -size 176x220 "$@"; }
ui xc:'#1e272e' -fill '#0fbcf9' -draw 'rectangle 0,0 175,28' -font "$font" -fill white -pointsize 15 \
   -annotate +8+20 'Settings' -fill '#485460' -draw 'rectangle 8,40 167,72' -draw 'rectangle 8,80 167,112' \
   -draw 'rectangle 8,120 167,152' -fill '#d2dae2' -pointsize 12 -annotate +16+60 'Brightness' \
   -annotate +16+100 'Wi-Fi' -annotate +16+140 'Sound' -fill '#05c46b' -draw 'roundrectangle 120,48 158,64 8,8' \
   -fill '#ff5e57' -draw 'roundrectangle 120,128 158,144 8,8' "$folder/settings.png"
icons=()
for row in 0 1 2 3; do
    for col in 0 1 2; do
        x=$((14 + col * 54)); y=$((20 + row * 50)); c=$(((row * 3 + col) % 4))
        colour=('#ef5777' '#575fcf' '#0be881' '#ffa801')
        icons+=(-fill "${colour[$c]}" -draw "roundrectangle $x,$y $((x + 40)),$((y + 40)) 8,8"
                -fill white -draw "circle $((x + 20)),$((y + 20)) $((x + 20)),$((y + 10))")
    done
done
ui xc:'#f5f6fa' "${icons[@]}" "$folder/icons.png"
ui xc:black -font "$font" -fill '#00d8d6' -pointsize 44 -annotate +12+80 '21.5°' -fill '#808e9b' \
   -pointsize 14 -annotate +14+110 'Living room' -fill '#ffdd59' -draw 'rectangle 14,140 120,150' \
   -fill '#3c4043' -draw 'rectangle 120,140 162,150' -fill white -pointsize 11 -annotate +14+180 'Humidity 48 %' \
   -annotate +14+198 'Next: 06:30 19.0°' "$folder/status.png"
ui xc:'#dfe4ea' -fill white -stroke '#747d8c' -draw 'roundrectangle 12,50 163,170 10,10' -stroke none \
   -font "$font" -fill '#2f3542' -pointsize 13 -annotate +24+80 'Delete 3 files?' -fill '#ff4757' \
   -draw 'roundrectangle 24,130 84,156 6,6' -fill '#a4b0be' -draw 'roundrectangle 92,130 152,156 6,6' \
   -fill white -pointsize 12 -annotate +36+148 'Delete' -annotate +100+148 'Cancel' "$folder/dialog.png"
