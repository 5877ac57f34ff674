#!/usr/bin/env bash
# The start page's pictures of the four windows, at the pixel density of
# today's phones: each program runs on a private X server with Qt scaling
# it by 2, in the state the README's pictures show, and its window is
# saved twice, for screens of ratio 1 and 2, at the width the start page
# shows it (at most 300 CSS pixels): web/site/PROGRAM-window.png and
# PROGRAM-window-2x.png. A window drawn at twice its size gives the second
# real detail (text from the face's outlines) where an enlarged picture
# would only blur.
# Usage: scripts/screenshot-start-pictures.sh   (BUILD_DIR picks the build, default build/)
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build}
source "$here/tests/smoke/xsession.sh"
export QT_SCALE_FACTOR=2
out="$here/web/site"
shots=$(mktemp -d)
trap 'rm -rf "$shots"; xs_cleanup' EXIT
# The widest the start page shows a picture, in CSS pixels (style.css).
shown=300

for program in seg7demo baudfind radixconv board51; do
  [[ -x "$build/$program/$program" ]] || xs_fail "no $program in $build: build it first"
done

# The smoke tests' server with a screen that holds the board at twice its
# size (1588 x 1044).
fdfile=$(mktemp)
Xvfb -displayfd 3 -r -noreset -nolisten tcp -screen 0 2400x1800x24 3>"$fdfile" 2>/dev/null &
XS_SERVER_PID=$!
for _ in $(seq 100); do
  [[ -s "$fdfile" ]] && break
  sleep 0.05
done
export DISPLAY=":$(tr -d '[:space:]' <"$fdfile")"
rm -f "$fdfile"
for _ in $(seq 100); do
  xdpyinfo > /dev/null 2>&1 && break
  sleep 0.05
done

shoot() {
  local program=$1 wid=$2
  # Park the pointer outside the window so no hover highlight shows.
  xdotool mousemove 2500 2000
  sleep 0.5
  xs_screenshot "$wid" "$shots/$program.png"
  xs_key Escape
  xs_wait_exit 10
}

xs_launch "$build/seg7demo/seg7demo"
wid=$(xs_wait_window "Velbrisk-数码管显示驱动演示")
xs_focus "$wid"
xs_key ctrl+a; xs_type A2; xs_key Tab; xs_key ctrl+a; xs_type 0F
shoot seg7demo "$wid"

xs_launch "$build/baudfind/baudfind"
wid=$(xs_wait_window "寻找波特率")
xs_focus "$wid"
xs_click "$wid" 808 40
xs_wait_title "$wid" "正在定时器值为0上查找，已完成任务的100%。" 20
shoot baudfind "$wid"

xs_launch "$build/radixconv/radixconv"
wid=$(xs_wait_window "请输入十进制数")
xs_focus "$wid"
xs_type 93
shoot radixconv "$wid"

# Example 2, "1234" on a fast scan.
xs_launch "$build/board51/board51"
wid=$(xs_wait_window "单片机实验板")
xs_click "$wid" 812 220
sleep 1
shoot board51 "$wid"

for program in seg7demo baudfind radixconv board51; do
  read -r width height < <(identify -format '%w %h\n' "$shots/$program.png")
  one=$(( width / 2 < shown ? width / 2 : shown ))
  for ratio in 1 2; do
    name="$out/$program-window.png"
    [[ $ratio == 1 ]] || name="$out/$program-window-${ratio}x.png"
    # A palette of 256 shades, undithered, holds a window's flat colours
    # and its text's edges at a third of the bytes of full colour.
    convert "$shots/$program.png" -filter Lanczos -resize "$(( one * ratio ))x" -strip \
      +dither -colors 256 -define png:compression-level=9 "PNG8:$name"
    # The same pixels in a tenth fewer bytes.
    zopflipng -y "$name" "$name.squeezed" > /dev/null && mv "$name.squeezed" "$name"
    echo "saved $name ($(identify -format '%wx%h' "$name"), $(stat -c %s "$name") bytes)"
  done
done
