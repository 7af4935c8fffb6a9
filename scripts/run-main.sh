#!/usr/bin/env bash
# Installs what is missing, builds, and lets the substitute mail client
# retrieve the sample mailbox through the plug-in in a fresh data folder.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
data=$(mktemp -d)
export KESTRIX_REGISTRY="$data/registry"
mkdir -p "$data/PlugIns"
cp build/bin/PlugIns/libsparrel.so "$data/PlugIns/"
# The first start only prepares the settings; the second filters the mailbox.
build/bin/kestrix-sim --data "$data" --answer yes tick 1
build/bin/kestrix-sim --data "$data" --answer yes retrieve samples/mailbox
build/bin/kestrix-sim --data "$data" list
echo "data folder: $data"
