#!/usr/bin/env bash
# The layers hold by the build, not by habit: only the Qt backend includes
# Qt (or fontconfig), and everything else compiles without Qt's include
# paths, so that a Qt include anywhere else cannot even compile.
# Usage: layering_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$1
build_dir=$2
status=0

# Folders whose code knows no GUI library.
neutral=(radixcore mcs51 run51 toolkit seg7demo baudfind radixconv board51)

cd "$source_dir"
offenders=$(grep -rlE '^\s*#\s*include\s*[<"](Q[A-Za-z]|qt|fontconfig/)' "${neutral[@]}" \
  --include='*.h' --include='*.cpp' | grep -v '^toolkit/qt/' || true)
if [[ -n "$offenders" ]]; then
  echo "these files include Qt outside the Qt backend:"
  echo "$offenders"
  status=1
fi

# The processor does no I/O and keeps no clock: the caller says how long it
# runs and what it reads, on the desktop, in the browser and in run51 alike.
io=$(grep -rlE '^\s*#\s*include\s*<(iostream|fstream|chrono|thread|filesystem|ctime|unistd\.h)>' mcs51 \
  --include='*.h' --include='*.cpp' || true)
if [[ -n "$io" ]]; then
  echo "these processor files do I/O or read a clock:"
  echo "$io"
  status=1
fi

# The board itself is pure logic, tested without a window: only the board's
# window code includes the toolkit.
board_core=$(grep -lE '^\s*#\s*include\s*[<"]toolkit/' board51/board.* board51/terminal_text.* || true)
if [[ -n "$board_core" ]]; then
  echo "these files of the board's core include the toolkit:"
  echo "$board_core"
  status=1
fi

# Every translation unit of those folders, as the build compiles it.
commands="$build_dir/compile_commands.json"
[[ -f "$commands" ]] || { echo "no $commands: configure with CMAKE_EXPORT_COMPILE_COMMANDS"; exit 1; }
checked=$(python3 - "$commands" "$source_dir" "${neutral[@]}" <<'PY'
import json, os, sys
commands, source = sys.argv[1], os.path.realpath(sys.argv[2])
folders = [os.path.join(source, folder) + os.sep for folder in sys.argv[3:]]
backend = os.path.join(source, "toolkit", "qt") + os.sep
checked, leaks = 0, []
for entry in json.load(open(commands)):
    path = os.path.realpath(os.path.join(entry["directory"], entry["file"]))
    if not any(path.startswith(f) for f in folders) or path.startswith(backend):
        continue
    checked += 1
    command = entry.get("command") or " ".join(entry.get("arguments", []))
    if "qt6" in command.lower() or "QT_" in command:
        leaks.append(path)
for leak in leaks:
    print("compiled with Qt's headers or definitions:", leak, file=sys.stderr)
print(checked)
sys.exit(1 if leaks else 0)
PY
) || status=1
if ((checked < 20)); then
  echo "only $checked files of the GUI-free folders were checked: the compile database looks wrong"
  status=1
fi
((status == 0)) && echo "$checked GUI-free files compile without Qt; only toolkit/qt includes it"
exit "$status"
