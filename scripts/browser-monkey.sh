#!/usr/bin/env bash
# Usage: scripts/browser-monkey.sh [--engine E[,E...]] [--program P[,P...]] [--no-clipboard] [SEED [EVENTS]]
# The long seeded monkey run of the web build: EVENTS random events (3000 by
# default) on each program's page in each engine (chromium, firefox,
# webkit; all by default), the programs' rules checked after every event.
# Without a SEED it draws one; either way it prints the seed, and a failure
# prints the line that replays it. It builds nothing: it runs the site
# already built in build-web/site (or SITE_DIR). BAUD_LISTING, where set
# (it is by default when build/ has it), names the desktop build's tool
# whose listing every undoubled baudfind listing must equal. --no-clipboard
# pastes as on an engine that gives no clipboard (the text inserted as the
# browser inserts a paste), on any engine.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

options=()
while [[ $# -gt 0 && $1 == --* ]]; do
  case $1 in
    --engine | --program)
      options+=("$1" "$2")
      shift 2
      ;;
    --no-clipboard)
      options+=("$1")
      shift
      ;;
    *)
      echo "usage: $0 [--engine E[,E...]] [--program P[,P...]] [--no-clipboard] [SEED [EVENTS]]" >&2
      exit 2
      ;;
  esac
done
seed=${1:-$(od -An -N4 -tu4 /dev/urandom | tr -d ' ')}
events=${2:-3000}
site=${SITE_DIR:-$here/build-web/site}
if [[ ! -f $site/seg7demo.html ]]; then
  echo "no built site in $site: build it first (cmake --build build-web --target site)" >&2
  exit 1
fi
listing=${BAUD_LISTING:-$here/build/tests/browser/desktop_baud_listing}
[[ -x $listing ]] || listing=

echo "browser monkey: seed $seed, $events events per page"
cd "$here/tests/browser"
if [[ ! -d node_modules/puppeteer-core ]]; then
  # The lock file pins every module; nothing else is fetched, no browser either.
  PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error
fi
status=0
SITE_DIR=$(cd "$site" && pwd) BAUD_LISTING="$listing" CHROMIUM=${CHROMIUM:-/usr/bin/chromium} \
  node monkey.mjs --seed "$seed" --events "$events" "${options[@]}" || status=$?
echo "browser monkey: seed $seed"
exit "$status"
