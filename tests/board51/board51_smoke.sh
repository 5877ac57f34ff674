#!/usr/bin/env bash
# Starts the real board51 on a private X server, runs two examples by their
# buttons, holds a key from the keyboard, checks the lamps on screen and,
# through AT-SPI, what a screen reader hears of them; Esc pauses the board
# and leaves it open, and a screen reader reads the registers of the
# debugger's page where it stopped.
# Usage: board51_smoke.sh PATH_TO_BOARD51
binary=$1
here=$(cd "$(dirname "$0")/../smoke" && pwd)
if [[ -z "${BOARD51_PRIVATE_BUS:-}" ]]; then
  export BOARD51_PRIVATE_BUS=1
  exec dbus-run-session -- bash "$0" "$@"
fi
source "$here/xsession.sh"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
export NO_AT_BRIDGE=0

xs_start_server
xs_launch "$binary"
wid=$(xs_wait_window "单片机实验板")

size=$(xs_size "$wid")
[[ "$size" == "830 578" ]] || xs_fail "client area is $size, expected 830 578"

# A lamp glows red in some shade when its red is full and its green is not.
is_lit() {
  local colour
  colour=$(xs_pixel "$wid" "$1" "$2")
  [[ "${colour:1:2}" == "FF" && "$((16#${colour:3:2}))" -lt 200 ]]
}
# Lamp centres in the client area.
B1="43 103"; A1="28 87"; B4="187 103"; C4="187 135"; G4="172 119"

# Example 2: 1234 on a fast scan.
xs_click "$wid" 406 170
sleep 1
is_lit $B1 || xs_fail "B1 is not lit while example 2 shows 1234"
is_lit $A1 && xs_fail "A1 is lit while example 2 shows 1234"
heard=$(/usr/bin/python3 "$here/atspi_read.py" board51 A1 B1 | tr '\t\n' '= ')
[[ "$heard" == "A1=灭 B1=亮 " ]] || xs_fail "a screen reader hears the lamps as: $heard"

# Example 4: the keyboard's 1 holds K1, and each press counts on LED4.
xs_click "$wid" 406 234
sleep 0.5
is_lit $G4 && xs_fail "LED4 does not show 0 before any press"
xdotool keydown 1; sleep 0.15; xdotool keyup 1
sleep 0.5
is_lit $B4 && is_lit $C4 || xs_fail "LED4 does not show 1 after key 1"
is_lit $G4 && xs_fail "LED4 shows more than 1 after one press"

# Esc pauses the board and keeps the learner's program and its window.
xs_key Escape
sleep 0.5
xdotool search --name "单片机实验板" >/dev/null || xs_fail "Esc closed the board"
is_lit $B4 && is_lit $C4 || xs_fail "the display lost LED4's 1 at Esc"
status=$(/usr/bin/python3 "$here/atspi_read.py" --text board51 "状态")
[[ "$status" == *"已暂停"* ]] || xs_fail "the status line after Esc reads: $status"

# The debugger's page: the registers where the board stands, as a screen
# reader reads them, agree with the status line.
xs_click "$wid" 470 88
sleep 0.5
pc=$(sed -E 's/.*PC=0x([0-9A-F]{4}).*/\1/' <<<"$status")
heard=$(/usr/bin/python3 "$here/atspi_read.py" --starting board51 "程序计数器 PC：" "累加器 A：")
[[ "$heard" == *"程序计数器 PC：${pc}H"* ]] || xs_fail "a screen reader hears the PC as: $heard (the status line: $pc)"
[[ "$heard" == *"累加器 A："??"H"* ]] || xs_fail "a screen reader hears A as: $heard"
echo "board51 smoke test passed"
