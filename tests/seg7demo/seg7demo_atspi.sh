#!/usr/bin/env bash
# What a screen-reader user hears of the display: starts the real seg7demo
# on a private X server and a private session bus with the accessibility
# bridge on, types P0 and P2 as a user would, and reads the lamps'
# descriptions back through AT-SPI.
# Usage: seg7demo_atspi.sh PATH_TO_SEG7DEMO
binary=$1
here=$(cd "$(dirname "$0")/../smoke" && pwd)
if [[ -z "${SEG7_ATSPI_PRIVATE_BUS:-}" ]]; then
  export SEG7_ATSPI_PRIVATE_BUS=1
  exec dbus-run-session -- bash "$0" "$@"
fi
source "$here/xsession.sh"
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
export NO_AT_BRIDGE=0

xs_start_server
xs_launch "$binary"
wid=$(xs_wait_window "Velbrisk-数码管显示驱动演示")

lamps=(A1 B1 C1 D1 E1 F1 G1 DP1 A2)
read_lamps() {
  /usr/bin/python3 "$here/atspi_read.py" seg7demo "${lamps[@]}" | tr '\t\n' '= '
}
# Each control is named as it reads: a button or label by its text, a
# field by what it holds, never by the layout's own name for it.
heard=$(/usr/bin/python3 "$here/atspi_read.py" --all seg7demo)
for expected in $'push button\t单字扫描' $'push button\t动态扫描' $'label\tP0=' $'label\tLED4' $'text\t段码'; do
  grep -qxF "$expected" <<< "$heard" || { echo "$heard"; xs_fail "no object reads as ${expected/$'\t'/ }"; }
done
grep -qE $'\t(按钮|标签)[0-9]+$' <<< "$heard" && { echo "$heard"; xs_fail "a control is heard by its layout name"; }
before=$(read_lamps)
[[ "$before" == "A1=无 B1=无 C1=无 D1=无 E1=无 F1=无 G1=无 DP1=无 A2=无 " ]] ||
  xs_fail "before typing the lamps read: $before"

# Screen readers hear of each change of a lamp as it happens.
events=$(mktemp)
/usr/bin/python3 "$here/atspi_watch.py" 6 > "$events" &
watcher=$!
for _ in $(seq 50); do grep -q '^ready$' "$events" && break; sleep 0.1; done

xs_focus "$wid"
xs_retype 28
xs_key Tab
xs_retype BF

after=$(read_lamps)
[[ "$after" == "A1=红 B1=红 C1=红 D1=红 E1=红 F1=红 G1=无 DP1=无 A2=无 " ]] ||
  xs_fail "after 28 and BF the lamps read: $after"

wait "$watcher"
for lamp in A1 B1 C1 D1 E1 F1; do
  grep -qx "$lamp"$'\t'"红" "$events" || { cat "$events"; xs_fail "no change of $lamp to 红 was announced"; }
done
grep -q '^G1'$'\t' "$events" && { cat "$events"; xs_fail "G1 was announced though it stayed dark"; }
rm -f "$events"

xs_key Escape
status=0
xs_wait_exit 10 || status=$?
[[ $status -eq 0 ]] || xs_fail "seg7demo ended with status $status"
echo "seg7demo screen-reader test passed"
