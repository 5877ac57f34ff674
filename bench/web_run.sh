#!/usr/bin/env bash
# Builds the site (scripts/build-site.sh) and prints the web build's figures
# in the system's headless Chromium (bench/web_bench.mjs), each beside its
# floor from the same run: a first visit's transfer as Lighthouse counts it
# (every page, from the site's own server), navigation to the window's
# first paint (first and repeat visit) against an empty page with
# one canvas, 100 key releases in radixconv's 输入10, a million-character
# paste into each field against a plain page that writes the same lengths,
# and the board's processor use running 例2 at 12 MHz against a page with
# just a requestAnimationFrame loop and against the same board keeping no
# history, the frames from a held key to the lamps' change, and one step
# back at points of the last minute of a long history against one step
# forward there; a classroom's 60 first and 60 repeat visits at once
# against the site's own server, beside Python's http.server
# (bench/web_load.sh); and Lighthouse's mobile performance score of every
# page from that server, beside the same pages from Python's, with its own
# count of each first visit's transfer (bench/web_lighthouse.mjs); and the
# board's compiler: example 2 built in
# the page's worker against Debian's native SDCC, and what a first use of
# the editor and the compiler transfers (bench/web_sdcc.mjs). Arguments name
# the sections to run (transfer, paint, keys, paste, board, load,
# lighthouse, sdcc). The site is built in build-web/ or $WEB_BUILD_DIR.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
site=$("$here/scripts/build-site.sh")
"$here/scripts/ensure-packages.sh" web-test >&2
# The pinned modules, installed again only where the lock file changed since:
# npm ci empties node_modules first, under any browser test running beside.
(cd "$here/tests/browser" && if [[ ! -f node_modules/.package-lock.json ||
    package-lock.json -nt node_modules/.package-lock.json ]]; then
  PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error >&2
fi)
sections=("$@")
((${#sections[@]} > 0)) || sections=(transfer paint keys paste board load lighthouse sdcc)
browser_sections=()
load=false
lighthouse=false
sdcc=false
for section in "${sections[@]}"; do
  case "$section" in
    load) load=true ;;
    lighthouse) lighthouse=true ;;
    sdcc) sdcc=true ;;
    *) browser_sections+=("$section") ;;
  esac
done
if ((${#browser_sections[@]} > 0)); then
  CHROMIUM=/usr/bin/chromium node "$here/bench/web_bench.mjs" "$site" "${browser_sections[@]}"
fi
if $load; then
  "$here/bench/web_load.sh" "$site"
fi
if $lighthouse; then
  CHROMIUM=/usr/bin/chromium node "$here/bench/web_lighthouse.mjs" "$site"
fi
if $sdcc; then
  CHROMIUM=/usr/bin/chromium node "$here/bench/web_sdcc.mjs" "$site"
fi
