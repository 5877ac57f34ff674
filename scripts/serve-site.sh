#!/usr/bin/env bash
# Usage: scripts/serve-site.sh [--lan] SITE_DIR
# Serves the built site with Debian's nginx in the foreground, from the
# configuration the site's build wrote beside it (SITE_DIR/../server/), on
# 127.0.0.1:$PORT (8051 by default). --lan serves on every address of the
# machine instead, for a classroom: it prints each network address as a
# link and as a QR code to scan from the projector. Ctrl+C (or SIGINT,
# SIGTERM) stops it and leaves nothing behind: no nginx, no files, the port
# free. Nothing of a system nginx is used or touched.
set -euo pipefail
usage() { echo "usage: $0 [--lan] SITE_DIR" >&2; exit 2; }
lan=false
if [[ "${1:-}" == --lan ]]; then lan=true; shift; fi
(($# == 1)) || usage
# Every folder of the path as it really is.
site=$(cd "$1" && pwd -P)
template=$(dirname "$site")/server/nginx.conf.in
if [[ ! -f "$template" ]]; then
  echo "No server configuration at $template: build the site with scripts/build-site.sh." >&2
  exit 1
fi
port=${PORT:-8051}
if [[ ! "$port" =~ ^[0-9]+$ ]] || ((port < 1 || port > 65535)); then
  echo "PORT must be a port number, not '$port'." >&2
  exit 2
fi

run=$(mktemp -d "${TMPDIR:-/tmp}/site-server.XXXXXX")
run=$(cd "$run" && pwd -P)
chmod 755 "$run"
trap 'rm -rf "$run"' EXIT

root=$site
user=""
copy=false
# nginx follows symbolic links here (see the configuration), so a site with
# any is served from a copy without them: nothing outside the site's folder
# is ever reached through one.
mapfile -t links < <(find "$site" -type l)
if ((${#links[@]} > 0)); then
  copy=true
  echo "Not served, being symbolic links: ${links[*]#"$site/"}" >&2
fi
if ((EUID == 0)); then
  # Started by root, nginx answers requests in workers that run as nobody;
  # a site they cannot read (a build under /root, say) is served from a
  # copy they can.
  user="user nobody nogroup;"
  if [[ -n "$(runuser -u nobody -- find "$site" ! -readable -print -quit 2>&1)" ]]; then
    copy=true
  fi
fi
if $copy; then
  cp -R --preserve=timestamps "$site" "$run/site"
  find "$run/site" -type l -delete
  chmod -R a+rX "$run/site"
  root=$run/site
fi

if $lan; then
  listen="        listen $port;"
else
  listen="        listen 127.0.0.1:$port;"
fi
config=$(<"$template")
config=${config//@LISTEN@/"$listen"}
config=${config//@ROOT@/"$root"}
config=${config//@RUN_DIR@/"$run"}
config=${config//@USER@/"$user"}
printf '%s\n' "$config" > "$run/nginx.conf"

echo "The four programs are at http://127.0.0.1:$port/ (Ctrl+C stops the server)."
if $lan; then
  mapfile -t addresses < <(ip -o -4 addr show scope global | awk '{ sub(/\/.*/, "", $4); print $4 }')
  if ((${#addresses[@]} == 0)); then
    echo "This machine has no network address yet: connect it, then start again."
  fi
  for address in "${addresses[@]}"; do
    echo
    echo "On the network: http://$address:$port/"
    qrencode -t ANSIUTF8 -m 2 "http://$address:$port/"
  done
fi

# nginx runs as a child rather than in this shell's place, so that a
# signal sent to this script alone stops it too, and the run's directory
# goes once it has stopped.
server=""
stopping=false
stop() {
  stopping=true
  [[ -n "$server" ]] && kill -INT "$server" 2>/dev/null || true
}
trap stop INT TERM HUP
nginx -p "$run/" -c "$run/nginx.conf" -e stderr &
server=$!
$stopping && stop
status=0
wait "$server" || status=$?
# A signal ends the first wait early; this one lasts until nginx has
# stopped its workers and closed the port.
while kill -0 "$server" 2>/dev/null; do
  wait "$server" || status=$?
done
$stopping && status=0
exit "$status"
