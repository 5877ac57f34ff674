#!/usr/bin/env bash
# Usage: scripts/test-browser.sh SITE_DIR DESKTOP_BAUD_LISTING
# Runs the browser tests on each engine: the built site served on the
# loopback address and driven headless in the system's Chromium (DevTools
# protocol) and Firefox ESR (WebDriver BiDi), both by the pinned
# puppeteer-core, and in WebKitGTK's MiniBrowser on a private virtual X
# server (classic WebDriver, by the pinned selenium-webdriver); and the
# toolkit's contract cases on the browser backend (the page the WebAssembly
# build puts beside the site). Once, whatever the engines: the site's own
# server (scripts/serve-site.sh, nginx) over plain HTTP (server.test.mjs),
# and, when Chromium is among them, Lighthouse's audits of every page from
# that server (lighthouse.test.mjs). BROWSER_ENGINES picks engines (a
# comma-separated list of chromium, firefox, webkit; all three by default).
# Installs what is missing first.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
site=$(cd "$1" && pwd)
listing=$(cd "$(dirname "$2")" && pwd)/$(basename "$2")
"$here/scripts/ensure-packages.sh" web-test
# The browser's SDCC under Node first, against the native tools: a fault in
# the compiler shows here by itself, before the pages that use it.
status=0
SDCC_WASM_DIR="$site/sdcc" node --test "$here/tests/sdcc_wasm/" || status=1
cd "$here/tests/browser"
# The lock file pins every module; nothing else is fetched, no browser either.
PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error
SITE_DIR="$site" CONFORMANCE_DIR="$(dirname "$site")/conformance" BAUD_LISTING="$listing" \
  CHROMIUM=/usr/bin/chromium FIREFOX=/usr/bin/firefox-esr \
  BROWSER_ENGINES="${BROWSER_ENGINES:-chromium,firefox,webkit}" node --test --test-concurrency=1 || status=1
exit "$status"
