#!/usr/bin/env bash
# Starts the real board51 on a private X server, runs two examples by their
# buttons, holds a key from the keyboard, checks the lamps on screen and,
# through AT-SPI, what a screen reader hears of them, and ends the program
# with Esc.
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
[[ "$size" == "794 522" ]] || xs_fail "client area is $size, expected 794 522"

# A lamp glows red in some shade when its red is full and its green is not.
is_lit() {
  local colour
  colour=$(xs_pixel "$wid" "$1" "$2")
  [[ "${colour:1:2}" == "FF" && "$((16#${colour:3:2}))" -lt 200 ]]
}
# Lamp centres in the client area.
B1="43 71"; A1="28 55"; B4="187 71"; C4="187 103"; G4="172 87"

# Example 2: 1234 on a fast scan.
xs_click "$wid" 406 110
sleep 1
is_lit $B1 || xs_fail "B1 is not lit while example 2 shows 1234"
is_lit $A1 && xs_fail "A1 is lit while example 2 shows 1234"
heard=$(/usr/bin/python3 "$here/atspi_read.py" board51 A1 B1 | tr '\t\n' '= ')
[[ "$heard" == "A1=灭 B1=亮 " ]] || xs_fail "a screen reader hears the lamps as: $heard"

# Example 4: the keyboard's 1 holds K1, and each press counts on LED4.
xs_click "$wid" 406 174
sleep 0.5
is_lit $G4 && xs_fail "LED4 does not show 0 before any press"
xdotool keydown 1; sleep 0.15; xdotool keyup 1
sleep 0.5
is_lit $B4 && is_lit $C4 || xs_fail "LED4 does not show 1 after key 1"
is_lit $G4 && xs_fail "LED4 shows more than 1 after one press"

xs_key Escape
status=0
xs_wait_exit 10 || status=$?
[[ $status -eq 0 ]] || xs_fail "board51 ended with status $status"
echo "board51 smoke test passed"
