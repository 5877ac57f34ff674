#!/usr/bin/env bash
# Usage: scripts/make-web-font.sh [OUTPUT.woff2]
# Makes the web font of the programs' Song face: AR PL UMing CN (its licence
# permits redistribution) cut down to the characters the programs show, as
# WOFF2, into build-web/fonts/ by default, and prints its size. Beside it go
# the face's own bitmaps for 11 to 16 px as fonts of whole-pixel squares
# (song-px-SIZE.woff2, and -bold), which draw small text as crisply as the
# desktop does (scripts/make_bitmap_web_fonts.py). The site's build runs it;
# it needs the [web] packages, which scripts/build-site.sh installs. The
# characters are read from the string literals of the program and core
# sources and from the site's pages, so the font follows the code and the
# pages; printable ASCII is always in.
# Characters a user types and the font lacks come from the visitor's fonts.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
output=${1:-$here/build-web/fonts/ar-pl-uming-cn-subset.woff2}
face_file=/usr/share/fonts/truetype/arphic/uming.ttc
face_name="AR PL UMing CN"
# Every folder whose texts reach the screen.
source_folders=(seg7demo baudfind radixconv radixcore)
# Debian's fontTools and Brotli are modules of the system's Python, which
# another python3 earlier on the PATH would not see.
python=/usr/bin/python3

mkdir -p "$(dirname "$output")"
characters=$(mktemp)
trap 'rm -f "$characters"' EXIT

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
# text is all shown.
for path in sys.argv[2:]:
    with open(path, encoding="utf-8") as page:
        found.update(ch for ch in page.read() if ord(ch) >= 0x80)
sys.stdout.write("".join(sorted(found)))
' "$here" "$here"/web/site/*.in "$here"/web/site/*.webmanifest > "$characters"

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

"$python" -m fontTools.subset "$face_file" --font-number="$face_index" --text-file="$characters" \
  --layout-features='*' --flavor=woff2 --output-file="$output"
echo "$("$python" -c 'import sys; print(len(open(sys.argv[1], encoding="utf-8").read()))' "$characters") characters," \
  "$(stat -c %s "$output") bytes: $output"
"$python" "$here/scripts/make_bitmap_web_fonts.py" "$face_file" "$face_index" "$characters" "$(dirname "$output")"
