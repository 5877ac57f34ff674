#!/usr/bin/env bash
# Usage: scripts/render-web-icons.sh SITE_DIR
# Renders the site's icons from the programs' own icons in data/icons/: the
# installed app's icon at 48, 192 and 512 px (seven segments, as the first
# of the three programs shows), maskable ones that keep it inside the safe
# circle on its own dark face, the touch icon, and each program's icon at
# 48 and 96 px for its page and its shortcut. Needs rsvg-convert and
# zopflipng.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
site=$1
icons=$here/data/icons
mkdir -p "$site"

# Every icon is compressed again, losslessly, by zopflipng: rsvg-convert's
# PNGs are about twice the bytes, and a page's first visit fetches its icon
# and the installed app's.
squeeze() {  # png
  zopflipng -y "$1" "$1.squeezed" > /dev/null
  mv "$1.squeezed" "$1"
}

render() {  # svg size output
  rsvg-convert -w "$2" -h "$2" "$1" -o "$3"
  squeeze "$3"
}

# The icon at 72 % on the face colour of its own frame: a maskable icon's
# safe area is the circle of 80 % of its size.
render_on_face() {  # svg size output
  local inner=$(( $2 * 72 / 100 ))
  local offset=$(( ($2 - inner) / 2 ))
  rsvg-convert -w "$inner" -h "$inner" --page-width "$2" --page-height "$2" \
    --left "$offset" --top "$offset" -b '#2b2b2b' "$1" -o "$3"
  squeeze "$3"
}

app=$icons/org.mcuteach.Seg7Demo.svg
for size in 48 192 512; do render "$app" "$size" "$site/icon-$size.png"; done
for size in 192 512; do render_on_face "$app" "$size" "$site/icon-maskable-$size.png"; done
render_on_face "$app" 180 "$site/apple-touch-icon.png"

declare -A program_icons=([seg7demo]=Seg7Demo [baudfind]=BaudFind [radixconv]=RadixConv [board51]=Board51)
for program in "${!program_icons[@]}"; do
  svg=$icons/org.mcuteach.${program_icons[$program]}.svg
  render "$svg" 48 "$site/$program-icon.png"
  render "$svg" 96 "$site/$program-icon-96.png"
done
