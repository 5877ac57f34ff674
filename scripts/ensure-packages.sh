#!/usr/bin/env bash
# Usage: scripts/ensure-packages.sh SECTION...
# Installs the Debian packages of the named sections of packages.txt that
# are not installed yet; installs nothing when everything is already there.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
if (($# == 0)); then
  echo "usage: $0 SECTION... (sections of packages.txt, for example run test)" >&2
  exit 2
fi
known=$(sed -n 's/^\[\([a-z-]*\)\][[:space:]]*$/\1/p' "$here/packages.txt")
for section in "$@"; do
  if ! grep -qx "$section" <<<"$known"; then
    echo "packages.txt has no section [$section]" >&2
    exit 2
  fi
done
# The packages of one section: from its header to the next, comments and
# blank lines dropped.
section_packages() {
  awk -v want="[$1]" '
    /^\[[a-z-]+\][[:space:]]*$/ { inside = ($1 == want); next }
    { sub(/#.*/, ""); gsub(/[[:space:]]/, "") }
    inside && $0 != "" { print }
  ' "$here/packages.txt"
}
wanted=()
for section in "$@"; do
  mapfile -t -O "${#wanted[@]}" wanted < <(section_packages "$section")
done
missing=()
for pkg in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done
((${#missing[@]} == 0)) && exit 0
echo "Installing: ${missing[*]}"
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
