#!/usr/bin/env bash
# Installs what is missing, builds, starts the list server with a small block
# list and lets the substitute mail client retrieve the sample mailbox through
# the plug-in in a fresh data folder; the plug-in downloads the block list
# from the server when it starts.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
data=$(mktemp -d)
export KESTRIX_REGISTRY="$data/registry"
mkdir -p "$data/PlugIns"
cp build/bin/PlugIns/libsparrel.so "$data/PlugIns/"

# The list server on 127.0.0.1 with a free port; it stops with this script.
cp samples/blocklist.txt "$data/blocklist.txt"
build/bin/sparrel-list-server --list "$data/blocklist.txt" --port 0 >"$data/list-server.log" 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
  grep -q '^listening on ' "$data/list-server.log" && break
  sleep 0.1
done
url=$(sed -n 's|^listening on \(http://[^/]*\)/$|\1|p' "$data/list-server.log")
[ -n "$url" ] || { cat "$data/list-server.log"; exit 1; }
echo "list server: $url"

# The first start only prepares the settings; then the plug-in is pointed at
# the list server, downloads at every start and logs.
build/bin/kestrix-sim --data "$data" --answer yes tick 1
printf '[Set]\r\nWakeOn=On\r\n[Debug]\r\nLogging=True\r\nVersionPageURL=%s/version.html\r\nCheckRequestHost=%s\r\n' \
  "$url" "${url#http://}" >>"$data/PlugIns/Sparrel.ini"
build/bin/kestrix-sim --data "$data" --answer yes retrieve samples/mailbox
build/bin/kestrix-sim --data "$data" list
echo "block-list download (from the plug-in's log):"
grep -a -E '\[ListGet\](System Ver|Diff Get|Data Get Start|Get All OK)|\[ListCreate\]List OK|\[ListDiff\]New List|\[Start\]All List Create' \
  "$data/PlugIns/Sparrel.log" | head -20
echo "data folder: $data"
