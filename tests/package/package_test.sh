#!/usr/bin/env bash
# Checks the installed tree and the .deb: every program, menu entry, icon and
# metainfo file in its place, the validators content, the package's Depends,
# and each unpacked program starting under Xvfb and ending on Esc with 0 (the
# board pauses on Esc instead, keeping the learner's program).
# Usage: package_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source_dir=$2
source "$source_dir/tests/smoke/xsession.sh"

scratch=$(mktemp -d)
trap 'xs_cleanup; rm -rf "$scratch"' EXIT

ids=(org.mcuteach.Seg7Demo org.mcuteach.BaudFind org.mcuteach.RadixConv org.mcuteach.Board51)
programs=(seg7demo baudfind radixconv board51)
titles=("Velbrisk-数码管显示驱动演示" "寻找波特率" "(进制转换|请输入十进制数)" "单片机实验板")

expect_files() {
  local root=$1
  for program in "${programs[@]}"; do
    [[ -x "$root/usr/bin/$program" ]] || xs_fail "$root lacks usr/bin/$program"
  done
  for id in "${ids[@]}"; do
    for file in "usr/share/applications/$id.desktop" "usr/share/metainfo/$id.metainfo.xml" \
                "usr/share/icons/hicolor/scalable/apps/$id.svg" "usr/share/icons/hicolor/48x48/apps/$id.png"; do
      [[ -f "$root/$file" ]] || xs_fail "$root lacks $file"
    done
    desktop-file-validate "$root/usr/share/applications/$id.desktop" || xs_fail "$id.desktop does not validate"
    appstreamcli validate --no-net "$root/usr/share/metainfo/$id.metainfo.xml" > "$scratch/appstream.log" 2>&1 ||
      { cat "$scratch/appstream.log"; xs_fail "$id.metainfo.xml does not validate"; }
    local png="$root/usr/share/icons/hicolor/48x48/apps/$id.png"
    [[ "$(file -b --mime-type "$png")" == image/png ]] || xs_fail "$id's icon is no PNG"
    identify -format '%wx%h' "$png" | grep -qx 48x48 || xs_fail "$id's icon is not 48x48"
  done
  [[ -x "$root/usr/bin/run51" ]] || xs_fail "$root lacks usr/bin/run51"
  [[ -f "$root/usr/share/man/man1/run51.1" ]] || xs_fail "$root lacks run51's manual page"
  "$root/usr/bin/run51" --help | grep -q -- '--trace' || xs_fail "run51 --help does not describe --trace"
}

# 1. cmake --install honours DESTDIR staging.
DESTDIR="$scratch/stage" cmake --install "$build" --prefix /usr > /dev/null
expect_files "$scratch/stage"
echo "install: ok"

# 2. The .deb: contents and Depends.
(cd "$scratch" && cpack --config "$build/CPackConfig.cmake" -B "$scratch/pkg" > "$scratch/cpack.log" 2>&1) ||
  { cat "$scratch/cpack.log"; xs_fail "cpack failed"; }
deb=$(ls "$scratch"/pkg/*.deb)
dpkg-deb -c "$deb" > "$scratch/contents"
for program in "${programs[@]}" run51; do
  grep -q "./usr/bin/$program\$" "$scratch/contents" || xs_fail "the package lacks usr/bin/$program"
done
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for needed in fonts-arphic-uming qt6-translations-l10n sdcc libqt6widgets6 libqt6gui6 libqt6core6 libgmp10 libc6; do
  grep -q "$needed" <<<"$depends" || xs_fail "Depends lacks $needed"
done
dpkg -x "$deb" "$scratch/root"
expect_files "$scratch/root"
echo "package: ok"

# 3. Each unpacked program starts and ends on Esc with status 0; the board
# stays on Esc, and is ended by the test.
xs_start_server
for i in "${!programs[@]}"; do
  xs_launch "$scratch/root/usr/bin/${programs[$i]}"
  wid=$(xs_wait_window "${titles[$i]}")
  xs_focus "$wid"
  xs_key Escape
  if [[ ${programs[$i]} == board51 ]]; then
    sleep 1
    kill -0 "$XS_PID" 2>/dev/null || xs_fail "board51 ended on Esc"
    kill "$XS_PID"
    wait "$XS_PID" 2>/dev/null || true
    XS_PID=""
    echo "board51: starts and stays on Esc"
    continue
  fi
  status=0
  xs_wait_exit 10 || status=$?
  [[ $status -eq 0 ]] || xs_fail "${programs[$i]} ended with status $status"
  echo "${programs[$i]}: starts and ends on Esc"
done
