#!/usr/bin/env bash
# Usage: ./run.sh [seg7demo|baudfind|radixconv|board51]
#        ./run.sh web [--lan]
#        ./run.sh run51 FILE.hex [OPTION...]
# Installs what running needs and is missing, builds the programs, and starts
# one (seg7demo by default); run51 runs an Intel HEX file on the simulated
# 8051 with the options it is given (./run.sh run51 --help lists them). The
# test tools are the test command's.
# "web" builds the four programs for the browser into a static site and
# serves it with nginx on the loopback address instead (PORT, 8051 by
# default); "web --lan" serves it to the classroom's network too, each
# address shown as a link and a QR code.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=${1:-seg7demo}
case "$program" in
  seg7demo|baudfind|radixconv|board51|web|run51) ;;
  *) echo "usage: $0 [seg7demo|baudfind|radixconv|board51] | $0 web [--lan] | $0 run51 FILE.hex [OPTION...]" >&2; exit 2 ;;
esac
if [[ "$program" == web ]]; then
  serve=("$here/scripts/serve-site.sh")
  case "${2:-}" in
    "") ;;
    --lan) serve+=(--lan) ;;
    *) echo "usage: $0 web [--lan]" >&2; exit 2 ;;
  esac
  site=$("$here/scripts/build-site.sh")
  echo "The site folder $site can be copied to any web server as it is (see README.md)."
  exec "${serve[@]}" "$site"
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
