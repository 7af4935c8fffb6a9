#!/usr/bin/env bash
# The Windows part of the tests: builds both architectures with
# scripts/build-windows.sh (its options are passed on), then runs the x86_64
# test programs of build-win64/ under wine64 through ctest: headless, with
# WINEDEBUG=-all and a fresh Wine prefix in a temporary folder that is
# removed afterwards. Names the test programs not built for Windows yet, with
# their reasons, and prints how long each part took.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds() { date +%s; }
t0=$(seconds)
bash scripts/build-windows.sh "$@"
t1=$(seconds)

tmp=$(mktemp -d)
export WINEPREFIX=$tmp/prefix WINEDEBUG=-all
# No desktop (the tests draw none), and no offer to install Mono or Gecko.
unset DISPLAY WAYLAND_DISPLAY
export WINEDLLOVERRIDES="mscoree=;mshtml="
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  rm -rf "$tmp"
}
trap cleanup EXIT
# Debian keeps wine64 out of PATH.
wine64=$(command -v wine64 || echo /usr/lib/wine/wine64)
"$wine64" wineboot --init >/dev/null 2>&1
wineserver -w
t2=$(seconds)

if [ -s build-win64/windows-pending.txt ]; then
  echo "Not built for Windows yet:"
  sed 's/^/  /' build-win64/windows-pending.txt
fi
if [ -s build-win64/windows-not-yet.txt ]; then
  echo "Cases left out of the Wine run until they are ported (they pass on Linux):"
  sed 's/^/  /' build-win64/windows-not-yet.txt
fi
status=0
ctest --test-dir build-win64 --output-on-failure --timeout 900 -j"$(nproc)" || status=$?

# The end-to-end retrieval of the sample mailbox by kestrix-sim under Wine,
# compared with the Linux build's run when scripts/test.sh has made one.
linux_bin=()
[ -x build-ci/bin/kestrix-sim ] && linux_bin=(build-ci/bin)
bash scripts/wine-retrieval.sh build-win64 "${linux_bin[@]}" || status=$?

t3=$(seconds)
echo "Windows part: build $((t1 - t0)) s, Wine prefix $((t2 - t1)) s, tests $((t3 - t2)) s, in all $((t3 - t0)) s"
exit "$status"
