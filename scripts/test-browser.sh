#!/usr/bin/env bash
# Usage: scripts/test-browser.sh SITE_DIR DESKTOP_BAUD_LISTING
# Runs the browser tests: the built site served on the loopback address and
# driven in the system's headless Chromium through the DevTools protocol by
# the pinned puppeteer-core, and the toolkit's contract cases on the browser
# backend (the page the WebAssembly build puts beside the site). Installs
# what is missing first.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
site=$(cd "$1" && pwd)
listing=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
"$here/scripts/ensure-packages.sh" web-test
cd "$here/tests/browser"
# The lock file pins every module; nothing else is fetched, no browser either.
PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error
SITE_DIR="$site" CONFORMANCE_DIR="$(dirname "$site")/conformance" BAUD_LISTING="$listing" \
  CHROMIUM=/usr/bin/chromium node --test --test-concurrency=1
