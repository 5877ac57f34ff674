#!/usr/bin/env bash
# Usage: bench/web_load.sh SITE_DIR
# A classroom on the loopback address, by h2load (HTTP/1.1, one connection
# a student, brotli and gzip accepted as browsers accept them): $VISITS (60)
# first visits at once, each fetching what a first visit fetches (the start
# page, the service worker and every file the worker keeps at once, by its
# own list), then as many students opening the board's editor and building
# (the same and the files kept only once asked for), then as
# many repeat visits, each revalidating the pages and the worker (conditional
# requests, all answered 304: the worker has the rest). Against the site's
# own server (scripts/serve-site.sh, nginx), $ROUNDS (3) rounds, the median
# round shown; beside it, in the same run, the floor: the same folder served
# by Python's http.server as ./run.sh web served it before, one round.
# Prints rows of bench/web_run.sh's table: the time for all the visits to
# complete, the 99th percentile of one request, the bytes sent, failures.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
site=$(cd "$1" && pwd)
visits=${VISITS:-60}
rounds=${ROUNDS:-3}
work=$(mktemp -d)
servers=()
cleanup() {
  for pid in "${servers[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for pid in "${servers[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}
wait_for() {
  for _ in $(seq 200); do
    curl -sf -o /dev/null "$1" && return 0
    sleep 0.05
  done
  echo "nothing answers at $1" >&2
  return 1
}

# The worker's own list, so that a file added to the site is fetched here too:
# a first visit fetches what the worker keeps at once; a student who opens
# the board's editor and builds also fetches what it keeps only once asked
# for (the editor and the compiler).
python3 - "$site/sw.js" "$work/first" "$work/editor" <<'EOF'
import json, re, sys
worker = open(sys.argv[1], encoding="utf-8").read()
files = json.loads(re.search(r"const FILES = (\{.*?\});", worker, re.S).group(1))
lazy = json.loads(re.search(r"const LAZY = (\[.*?\]);", worker, re.S).group(1).replace("'", '"'))
def is_lazy(name):
    return any(name.startswith(entry) if entry.endswith("/") else name == entry for entry in lazy)
with open(sys.argv[2], "w") as first, open(sys.argv[3], "w") as editor:
    for out in (first, editor):
        print("/", file=out)
        print("/sw.js", file=out)
    for name in sorted(files):
        if not is_lazy(name):
            print("/" + name, file=first)
        print("/" + name, file=editor)
EOF
{ echo /; echo /sw.js; (cd "$site" && ls ./*.html | sed 's|^\.||'); } > "$work/repeat"
# Any time after the build: the server's file is not newer, so 304.
since=$(date -u -d '+1 minute' '+%a, %d %b %Y %H:%M:%S GMT')

nginx_port=$(free_port)
PORT=$nginx_port "$here/scripts/serve-site.sh" "$site" > "$work/nginx.log" 2>&1 &
servers+=($!)
python_port=$(free_port)
python3 -m http.server "$python_port" --bind 127.0.0.1 --directory "$site" > /dev/null 2>&1 &
servers+=($!)
wait_for "http://127.0.0.1:$nginx_port/"
wait_for "http://127.0.0.1:$python_port/"

# One load: prints "total_ms p99_ms bytes failures", where failures counts
# requests that did not complete or were not answered as expected (EXPECT,
# a pattern of the status: 2xx for a first visit, 304 for a repeat).
load() {
  local port=$1 list=$2 expect=$3
  shift 3
  local uris=$work/uris.$port log=$work/log.$port
  sed "s|^|http://127.0.0.1:$port|" "$work/$list" > "$uris"
  rm -f "$log"
  local want=$((visits * $(wc -l < "$uris")))
  h2load --h1 -n "$want" -c "$visits" -i "$uris" -H 'Accept-Encoding: gzip, deflate, br' \
    --log-file="$log" "$@" > "$work/out" 2>&1 || { cat "$work/out" >&2; return 1; }
  local total bytes p99 bad
  total=$(awk '/^finished in/ { t = $3; sub(/,$/, "", t)
    if (t ~ /ms$/) t += 0; else if (t ~ /us$/) t = t / 1000; else t = t * 1000; printf "%.1f", t }' "$work/out")
  bytes=$(awk '/^traffic:/ { b = $3; gsub(/[()]/, "", b); print b }' "$work/out")
  p99=$(cut -f3 "$log" | sort -n | awk '{ t[NR] = $1 } END { i = int(NR * 0.99); if (i < NR * 0.99) i++; printf "%.2f", NR ? t[i] / 1000 : 0 }')
  bad=$(awk -v expect="$expect" -v want="$want" '$2 !~ expect { bad++ } END { print bad + want - NR }' "$log")
  echo "$total $p99 $bytes $bad"
}

median_round() {
  local list=$1 expect=$2
  shift 2
  for _ in $(seq "$rounds"); do load "$nginx_port" "$list" "$expect" "$@"; done | sort -n | sed -n "$(((rounds + 1) / 2))p"
}

read -r first_ms first_p99 first_bytes first_bad < <(median_round first '^2')
read -r editor_ms editor_p99 editor_bytes editor_bad < <(median_round editor '^2')
read -r repeat_ms repeat_p99 repeat_bytes repeat_bad < <(median_round repeat '^304$' -H "If-Modified-Since: $since")
read -r floor_first_ms floor_first_p99 floor_first_bytes floor_first_bad < <(load "$python_port" first '^2')
read -r floor_repeat_ms floor_repeat_p99 floor_repeat_bytes floor_repeat_bad < <(load "$python_port" repeat '^304$' \
  -H "If-Modified-Since: $since")

files=$(wc -l < "$work/first")
editor_files=$(wc -l < "$work/editor")
pages=$(wc -l < "$work/repeat")
# Measured over floor; a small one as a fraction, "1/600" sooner than "0.0017x".
ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN { if (a > 0 && b > 0 && a / b < 0.01) printf "1/%.0f", b / a; else if (b > 0) printf "%.2fx", a / b; else print "-" }'
}
row() { printf '| %s | %s | %s | %s | %s | %s |\n' "$@"; }
verdict() { if eval "$1"; then echo met; else echo MISSED; fi; }
seconds() { awk -v ms="$1" 'BEGIN { printf(ms >= 1000 ? "%.2f s" : "%.0f ms", ms >= 1000 ? ms / 1000 : ms) }'; }
row "classroom: $visits first visits at once ($files requests each), all done" "$(seconds "$first_ms")" \
  "$(seconds "$floor_first_ms")" "$(ratio "$first_ms" "$floor_first_ms")" \
  "$(verdict "(( $(printf '%.0f' "$first_ms") <= 2000 && first_bad == 0 ))")" "<= 2 s, no failed request"
row "classroom: a first visit's request, 99th percentile" "$first_p99 ms" "$floor_first_p99 ms" \
  "$(ratio "$first_p99" "$floor_first_p99")" - -
row "classroom: bytes sent for the first visits" "$((first_bytes / 1048576)) MiB" \
  "$((floor_first_bytes / 1048576)) MiB" "$(ratio "$first_bytes" "$floor_first_bytes")" - "brotli or gzip as asked"
row "classroom: $visits students opening the editor at once ($editor_files requests each), all done" \
  "$(seconds "$editor_ms")" - - "$(verdict "(( $(printf '%.0f' "$editor_ms") <= 5000 && editor_bad == 0 ))")" \
  "<= 5 s, no failed request"
row "classroom: bytes sent for the students opening the editor" "$((editor_bytes / 1048576)) MiB" - - - \
  "brotli as asked"
row "classroom: $visits repeat visits at once ($pages requests each, 304), all done" "$(seconds "$repeat_ms")" \
  "$(seconds "$floor_repeat_ms")" "$(ratio "$repeat_ms" "$floor_repeat_ms")" \
  "$(verdict "(( repeat_bad == 0 ))")" "no failed request"
row "classroom: a repeat visit's request, 99th percentile" "$repeat_p99 ms" "$floor_repeat_p99 ms" \
  "$(ratio "$repeat_p99" "$floor_repeat_p99")" - -
row "classroom: failed requests, first visits, the editor, repeat visits" "$first_bad, $editor_bad, $repeat_bad" \
  "$floor_first_bad, -, $floor_repeat_bad" - "$(verdict "(( first_bad + editor_bad + repeat_bad == 0 ))")" "0"
