#!/usr/bin/env bash
# Usage: scripts/make-web-font.sh [OUTPUT_DIR [EARLY_DIR]]
# Makes the web fonts of the programs' Song face into OUTPUT_DIR
# (build-web/fonts/ by default): AR PL UMing CN (its licence permits
# redistribution) cut down to the characters the programs and the pages
# show, as WOFF2; beside it the face's own bitmaps for 11 to 16 px as fonts
# of whole-pixel squares (song-px-SIZE, and -bold), which draw small text as
# crisply as the desktop does (scripts/make_bitmap_web_fonts.py). Every font
# is cut into the parts of scripts/fonts.py: Latin, a part for what each
# page's first paint shows (the start page's text, and each program's window
# as it stands at the start, from EARLY_DIR/PROGRAM.json, which
# scripts/early-window.mjs writes), and the rest; fonts.css holds the
# @font-face rules that name each part with its characters, for the site's
# style sheet to begin with. The site's build runs it; it needs the [web]
# packages, which scripts/build-site.sh installs. The characters are read
# from the string literals of the program and core sources and from the
# site's pages, so the fonts follow the code and the pages; printable ASCII
# is always in. Characters a user types and the fonts lack come from the
# visitor's fonts.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
output_dir=${1:-$here/build-web/fonts}
early_dir=${2:-}
face_file=/usr/share/fonts/truetype/arphic/uming.ttc
face_name="AR PL UMing CN"
# Every folder whose texts reach the screen.
source_folders=(seg7demo baudfind radixconv board51 mcs51 radixcore)
# Debian's fontTools and Brotli are modules of the system's Python, which
# another python3 earlier on the PATH would not see.
python=/usr/bin/python3

mkdir -p "$output_dir"
# A part a former run made and this one does not must not reach the site.
rm -f "$output_dir"/*.woff2
characters=$(mktemp)
parts=$(mktemp)
trap 'rm -f "$characters" "$parts"' EXIT

# The characters of every string literal (plain and raw) in the sources,
# read token by token so that comments and character literals are passed
# over whole.
(cd "$here" && find "${source_folders[@]}" -name '*.cpp' -o -name '*.h') | "$python" -c '
import re, sys
token = re.compile(r"//[^\n]*|/\*.*?\*/|R\"([^(\s]*)\((.*?)\)\1\"|\"((?:[^\"\\\n]|\\.)*)\"|\x27(?:[^\x27\\\n]|\\.)*\x27", re.S)
found = {chr(code) for code in range(0x20, 0x7F)}
for path in sys.stdin.read().split():
    with open(sys.argv[1] + "/" + path, encoding="utf-8") as source:
        for match in token.finditer(source.read()):
            found.update(ch for ch in (match.group(2) or match.group(3) or "") if ord(ch) >= 0x80)
# Every character of the pages, the worker and the manifest, whose
# text is all shown, and of the examples of the board, whose sources it
# shows whole, comments and all, beside their captions.
for path in sys.argv[2:]:
    with open(path, encoding="utf-8") as page:
        found.update(ch for ch in page.read() if ord(ch) >= 0x80)
sys.stdout.write("".join(sorted(found)))
' "$here" "$here"/web/site/*.in "$here"/web/site/*.webmanifest \
  "$here"/board51/examples/*.c "$here"/board51/examples/*.asm "$here"/board51/examples/examples.cmake > "$characters"

face_index=$("$python" -c '
import sys
from fontTools.ttLib import TTCollection
for index, font in enumerate(TTCollection(sys.argv[1]).fonts):
    if font["name"].getDebugName(1) == sys.argv[2]:
        print(index)
        break
' "$face_file" "$face_name")
if [[ -z "$face_index" ]]; then
  echo "$face_file holds no face named $face_name" >&2
  exit 1
fi

# The parts: every character the fonts hold, cut by the first paint that
# shows it.
PYTHONPATH="$here/scripts" "$python" - "$characters" "$here/web/site/index.html.in" "$early_dir" > "$parts" <<'PYTHON'
import glob, json, os, sys
from fonts import cut, early_window_characters, page_characters
characters_file, index_page, early_dir = sys.argv[1:4]
characters = set(open(characters_file, encoding='utf-8').read())
# The start page first, then the windows, from the fewest characters up:
# the order the parts are named and listed in.
windows = []
if early_dir:
    for path in sorted(glob.glob(os.path.join(early_dir, '*.json'))):
        windows.append((os.path.splitext(os.path.basename(path))[0], early_window_characters(path)))
windows.sort(key=lambda window: len(window[1]))
starts = [('index', page_characters(index_page))] + windows
json.dump([[name, ''.join(held)] for name, held in cut(characters, starts)], sys.stdout, ensure_ascii=False)
PYTHON

# The outline face, one file per part.
PYTHONPATH="$here/scripts" "$python" - "$face_file" "$face_index" "$parts" "$output_dir" <<'PYTHON'
import json, os, subprocess, sys, tempfile
from fonts import part_file
face_file, face_index, parts_file, output_dir = sys.argv[1:5]
for part, wanted in json.load(open(parts_file, encoding='utf-8')):
    with tempfile.NamedTemporaryFile('w', encoding='utf-8', suffix='.txt') as text:
        text.write(wanted)
        text.flush()
        path = os.path.join(output_dir, part_file('song', part))
        subprocess.run([sys.executable, '-m', 'fontTools.subset', face_file, f'--font-number={face_index}',
                        f'--text-file={text.name}', '--layout-features=*', '--flavor=woff2',
                        f'--output-file={path}'], check=True)
    print(f'{len(wanted)} characters, {os.path.getsize(path)} bytes: {path}')
PYTHON
PYTHONPATH="$here/scripts" "$python" "$here/scripts/make_bitmap_web_fonts.py" "$face_file" "$face_index" "$parts" "$output_dir"

# The rules that name every part with the characters its file holds, in
# the order of the parts.
PYTHONPATH="$here/scripts" "$python" - "$output_dir" "$parts" <<'PYTHON'
import json, os, re, sys
from fontTools.ttLib import TTFont
from fonts import font_face, part_file
output_dir, parts_file = sys.argv[1:3]
parts = [part for part, _ in json.load(open(parts_file, encoding='utf-8'))]
sizes = sorted({int(match.group(1)) for name in os.listdir(output_dir)
                for match in [re.fullmatch(r'song-px-(\d+)-latin\.woff2', name)] if match})
rules = ['/* Written by scripts/make-web-font.sh: every font part with the characters it holds. */\n']
def faces(family, stem, bold=False):
    for part in parts:
        name = part_file(stem, part)
        if os.path.exists(os.path.join(output_dir, name)):
            held = TTFont(os.path.join(output_dir, name)).getBestCmap()
            rules.append(font_face(family, name, held, bold))
    rules.append('')
faces('TkSong', 'song')
for size in sizes:
    faces(f'TkSongPx{size}', f'song-px-{size}')
    faces(f'TkSongPx{size}', f'song-px-{size}-bold', bold=True)
with open(os.path.join(output_dir, 'fonts.css'), 'w', encoding='utf-8') as css:
    css.write('\n'.join(rules))
PYTHON
