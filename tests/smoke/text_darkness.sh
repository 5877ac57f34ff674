#!/usr/bin/env bash
# The small Song text of the three real programs on a private X server must
# be drawn in full strength, not greyed by smoothing: in each rectangle below,
# the pixel closest to the text's colour must come within 0x20 of it for black
# text and within 0x40 for coloured text. Where marked, the characters of a
# bold text must also stand apart, with a column of background between them.
# The large faces must stay smoothed, with many shades between the text and
# its background.
# Usage: text_darkness.sh PATH-TO-SEG7DEMO PATH-TO-BAUDFIND PATH-TO-RADIXCONV
here=$(cd "$(dirname "$0")" && pwd)
source "$here/xsession.sh"

usage="usage: $0 SEG7DEMO BAUDFIND RADIXCONV"
seg7demo=${1:?$usage}
baudfind=${2:?$usage}
radixconv=${3:?$usage}

shots=$(mktemp -d)
trap 'xs_cleanup; rm -rf "$shots"' EXIT

# Rectangles in client coordinates, taken from the layouts: a text's control,
# less the frame of a box or button. "smooth" asks for smoothed text instead
# of a colour; "apart" asks for the gap between two bold characters.
# program  text                  x    y    w    h    colour
texts="
seg7demo   单字扫描              131  11   90   26   #000000
seg7demo   动态扫描              131  51   90   26   #000000
seg7demo   LED1                  269  85   36   16   #0000FF
seg7demo   LED2                  317  85   36   16   #0000FF
seg7demo   LED3                  365  85   36   16   #0000FF
seg7demo   LED4                  413  85   36   16   #0000FF
seg7demo   原理图的9012          316  146  28   14   #000080
seg7demo   P0=                   8    13   48   24   smooth
baudfind   晶振频率：            8    8    56   24   #000000
baudfind   编辑框1的12000000     67   11   66   18   #000000
baudfind   波特率倍增            226  8    62   24   #000000
baudfind   开始列出波特率        355  11   98   18   #000000
baudfind   波特率列表            3    38   450  190  #000000
radixconv  D0                    197  6    14   12   #0000FF  apart
radixconv  D1                    197  22   14   12   #0000FF  apart
radixconv  D2                    197  38   14   12   #0000FF  apart
radixconv  D3                    197  54   14   12   #0000FF  apart
radixconv  D4                    197  70   14   12   #0000FF  apart
radixconv  D5                    197  86   14   12   #0000FF  apart
radixconv  D6                    197  102  14   12   #0000FF  apart
radixconv  D7                    197  118  14   12   #0000FF  apart
radixconv  十:                   19   14   26   24   smooth
radixconv  输入16的16            51   56   122  27   smooth
"

# Prints each pixel of a rectangle of a screenshot as "COLUMN #RRGGBB".
pixels() {
  local shot=$1 x=$2 y=$3 w=$4 h=$5
  convert "$shot" -crop "${w}x${h}+${x}+${y}" +repage -depth 8 txt:- |
    sed -n 's/^\([0-9]*\),[0-9]*:.*\(#[0-9A-Fa-f]\{6\}\).*/\1 \2/p'
}

# Reads "COLUMN #RRGGBB" lines and prints "#NEAREST DISTANCE GAPS": the pixel
# closest to COLOUR, its distance (the largest channel difference), and how
# many columns carry none of the text's ink (pixels within LIMIT of COLOUR)
# between its first and last inked columns.
measure() {
  awk -v want="$1" -v limit="$2" '
    function digit(c) { return index("0123456789abcdef", tolower(c)) - 1 }
    function channel(hex, i) { return 16 * digit(substr(hex, 2 + 2 * i, 1)) + digit(substr(hex, 3 + 2 * i, 1)) }
    function abs(v) { return v < 0 ? -v : v }
    BEGIN { best = 256; first = -1 }
    {
      far = 0
      for (i = 0; i < 3; i++) if ((d = abs(channel($2, i) - channel(want, i))) > far) far = d
      if (far < best) { best = far; nearest = $2 }
      if (far <= limit) {
        inked[$1] = 1
        if (first < 0 || $1 < first) first = $1
        if ($1 > last) last = $1
      }
    }
    END {
      gaps = 0
      for (column = first + 1; first >= 0 && column < last; column++) if (!(column in inked)) gaps++
      printf "%s %d %d\n", nearest, best, gaps
    }'
}

failures=()
check() {
  local program=$1 shot=$2 owner name x y w h colour apart
  while read -r owner name x y w h colour apart; do
    [[ "$owner" == "$program" ]] || continue
    if [[ "$colour" == smooth ]]; then
      local count
      count=$(pixels "$shot" "$x" "$y" "$w" "$h" | cut -d' ' -f2 | sort -u | wc -l)
      echo "$program $name: $count shades"
      ((count >= 8)) || failures+=("$program '$name' has only $count shades: no longer smoothed")
      continue
    fi
    local limit=$((16#20)) pixel distance gaps
    [[ "$colour" == "#000000" ]] || limit=$((16#40))
    read -r pixel distance gaps < <(pixels "$shot" "$x" "$y" "$w" "$h" | measure "$colour" "$limit")
    [[ "$gaps" =~ ^[0-9]+$ ]] || xs_fail "could not read the pixels of '$name' in $shot"
    echo "$program $name: $pixel (text colour $colour)${apart:+, $gaps clear columns within}"
    ((distance <= limit)) ||
      failures+=("$program '$name' reaches only $pixel, $(printf '0x%02X' "$distance") from its colour $colour")
    [[ -z "$apart" ]] || ((gaps > 0)) || failures+=("$program '$name': its characters touch")
  done <<<"$texts"
}

shoot() {
  local title=$1 shot=$2
  wid=$(xs_wait_window "$title")
  xs_screenshot "$wid" "$shot"
}

stop() {
  xs_focus "$wid"
  xs_key Escape
  xs_wait_exit 10 || xs_fail "the program ended with status $?"
}

xs_start_server

# seg7demo and radixconv keep the focus, and its text cursor, in a box not
# measured.
xs_launch "$seg7demo"
shoot "Velbrisk-数码管显示驱动演示" "$shots/seg7demo.png"
stop
check seg7demo "$shots/seg7demo.png"

xs_launch "$radixconv"
shoot "请输入十进制数" "$shots/radixconv.png"
stop
check radixconv "$shots/radixconv.png"

# The listing is shot once the click has filled it; the click also takes the
# focus, and so the text cursor that would stand in for a stroke, out of the
# crystal box.
xs_launch "$baudfind"
wid=$(xs_wait_window "寻找波特率")
xs_focus "$wid"
xs_click "$wid" 404 20
xs_wait_title "$wid" "正在定时器值为0上查找，已完成任务的100%。" 20
sleep 0.5
xs_screenshot "$wid" "$shots/baudfind.png"
stop
check baudfind "$shots/baudfind.png"

if ((${#failures[@]})); then
  printf 'smoke: %s\n' "${failures[@]}" >&2
  exit 1
fi
echo "text darkness smoke test passed"
