#!/usr/bin/env bash
# Usage: ./run.sh [seg7demo|baudfind|radixconv|board51|web]
#        ./run.sh run51 FILE.hex [OPTION...]
# Installs what running needs and is missing, builds the programs, and starts
# one (seg7demo by default); run51 runs an Intel HEX file on the simulated
# 8051 with the options it is given (./run.sh run51 --help lists them). The
# test tools are the test command's.
# "web" builds the four programs for the browser into a static site and
# serves it on the loopback address instead.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=${1:-seg7demo}
case "$program" in
  seg7demo|baudfind|radixconv|board51|web|run51) ;;
  *) echo "usage: $0 [seg7demo|baudfind|radixconv|board51|web] | $0 run51 FILE.hex [OPTION...]" >&2; exit 2 ;;
esac
if [[ "$program" == web ]]; then
  site=$("$here/scripts/build-site.sh")
  port=${PORT:-8051}
  echo "The four programs are at http://127.0.0.1:$port/ (Ctrl+C stops the server)."
  echo "The site folder $site can be copied to any web server as it is."
  exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$site"
fi
# Standard output is the program's own: run51 prints what its terminal
# received there.
"$here/scripts/ensure-packages.sh" run >&2
"$here/scripts/build.sh" -DBUILD_TESTING=OFF >&2
binary="${BUILD_DIR:-$here/build}/$program/$program"
if [[ ! -x "$binary" ]]; then
  echo "$program is not built yet: the build has no such program." >&2
  exit 1
fi
[[ "$program" == run51 ]] && exec "$binary" "${@:2}"
exec "$binary"
