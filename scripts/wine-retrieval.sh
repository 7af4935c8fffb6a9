#!/usr/bin/env bash
# The kestrix-sim retrieval under Wine: Sparrel's Windows package is installed
# with nestwing.exe into a fresh kestrix-sim data folder, the plug-in learns
# the training mails from a list server on 127.0.0.1 and kestrix-sim.exe
# retrieves samples/mailbox through it. Every mail must end in the same
# folder with the same X-Sparrel- lines as in the same run of the Linux
# programs (when they are given), and the day's statistics must count the
# retrieval: each mail once, each spam verdict once.
#
#   scripts/wine-retrieval.sh WIN64_BUILD [LINUX_BIN]
#
# WIN64_BUILD is the x86_64 Windows build folder (bin/*.exe,
# package/Sparrel/). LINUX_BIN, a Linux build's bin/ folder, gives the list
# server (the Windows programs reach it over loopback) and the run to compare
# with; without it the Windows list server runs under Wine and only the
# statistics are checked. Headless, with WINEDEBUG=-all and a prefix in a
# temporary folder unless WINEPREFIX names one. Exits 0 when all agree.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
win=$(cd "${1:?usage: scripts/wine-retrieval.sh WIN64_BUILD [LINUX_BIN]}" && pwd)
linux=${2:+$(cd "$2" && pwd)}
work=$(mktemp -d)
server=""
cleanup() {
  # The server ends by our signal; how it ended is not this run's result.
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
export WINEDEBUG=-all WINEPREFIX=${WINEPREFIX:-$work/prefix} KESTRIX_OFFLINE=0
unset DISPLAY WAYLAND_DISPLAY
WINE=${WINE:-wine}
say() { printf '== %s\n' "$*"; }
fail() {
  echo "wine-retrieval: $*" >&2
  exit 1
}
started=$(date +%s)
"$WINE" cmd /c exit >/dev/null 2>&1 || fail "wine does not run (WINE=$WINE)"
winpath() { winepath -w "$1" 2>/dev/null; }

# The list server on 127.0.0.1 with a free port and the sample block list.
cp samples/blocklist.txt "$work/blocklist.txt"
if [ -n "$linux" ]; then
  "$linux/sparrel-list-server" --list "$work/blocklist.txt" --port 0 >"$work/server.log" 2>&1 &
else
  "$WINE" "$win/bin/sparrel-list-server.exe" --list "$(winpath "$work/blocklist.txt")" --port 0 >"$work/server.log" 2>&1 &
fi
server=$!
for _ in $(seq 300); do
  grep -q '^listening on ' "$work/server.log" && break
  sleep 0.1
done
url=$(sed -n 's|^listening on \(http://[^/]*\)/\r\?$|\1|p' "$work/server.log")
[ -n "$url" ] || { cat "$work/server.log"; fail "the list server did not start"; }
say "list server: $url"

# The mail client of each system: SIM DATA ARGS... runs one command on the
# data folder DATA (a path of this machine), its errors appended to DATA/sim.log.
sim_linux() {
  local data=$1
  shift
  # A sanitized build would report the plug-in's memory as leaked when the
  # library is unloaded at the end of the run.
  ASAN_OPTIONS=detect_leaks=0 KESTRIX_REGISTRY="$data/registry" "$linux/kestrix-sim" --data "$data" --quiet --no-exe-plugins --answer yes "$@" \
    2>>"$data/sim.log"
}
sim_wine() {
  local data=$1
  shift
  "$WINE" "$work/K2/kestrix-sim.exe" --data "$(winpath "$data")" --quiet --no-exe-plugins --answer yes "$@" \
    2>>"$data/sim.log"
}
# What a machine path is to the mail client of each system.
path_linux() { printf '%s' "$1"; }
path_wine() { winpath "$1"; }

# The main job's first part with SYSTEM's mail client in DATA, whose PlugIns
# folder holds the plug-in: the first start, the user's lists and settings,
# learning, the retrieval. Leaves DATA/verdicts.txt: mail ID, folder and the
# X-Sparrel- lines of each retrieved mail, tab-separated.
job() {
  local system=$1 data=$2
  local sim=sim_$system plugins="$data/PlugIns"
  step() {
    "$sim" "$data" "$@" >"$data/out.txt" || fail "$system: kestrix-sim $* failed: $(tail -5 "$data/sim.log")"
  }
  step tick 1
  [ -f "$plugins/Sparrel.ini" ] || fail "$system: the plug-in did not start (no Sparrel.ini): $(tail -5 "$data/sim.log")"
  printf '[Set]\r\nWakeOn=On\r\nXSpamFlag=True\r\nURLBLOn=True\r\n[Debug]\r\nLogging=True\r\nVersionPageURL=%s/version.html\r\nCheckRequestHost=%s\r\n' \
    "$url" "${url#http://}" >>"$plugins/Sparrel.ini"
  printf '1,alice@example.org,sample\r\n' >"$plugins/Sparrel.whi"
  printf 'work-from-home.example\r\n' >"$plugins/Sparrel.ulb"
  local cn
  cn=$(($(grep -n '^\.cn ' plugin/resources/TLD.txt | cut -d: -f1) - 1))
  {
    printf '[Tld]\r\nCount=%d\r\n' "$(($(wc -l <plugin/resources/TLD.txt) - 1))"
    printf '%d=1\r\n' "$cn"
  } >"$plugins/Sparrel.tld"
  for kind in spam clean; do
    mkdir -p "$data/Main.mb/Training-$kind"
    cp samples/training/$kind/*.eml "$data/Main.mb/Training-$kind/"
  done
  step run '複数選択中のメールをSpam学習(&U)' --select all --folder Main.mb/Training-spam
  step run '複数選択中のメールをClean学習(&V)' --select all --folder Main.mb/Training-clean
  step retrieve "$("path_$system" "$root/samples/mailbox")"
  tr -d '\r' <"$data/out.txt" >"$data/retrieve.txt"
  grep -v '^retrieved ' "$data/retrieve.txt" | awk -F'\t' '{ print $1 "\t" $2 "\t" $4 }' >"$data/verdicts.txt"
  [ -s "$data/verdicts.txt" ] || fail "$system: no mail retrieved: $(cat "$data/retrieve.txt")"
  # The day's statistics count every retrieved mail once and every spam verdict.
  local today spam received mails verdicts
  today=$(date +%Y/%m/%d)
  read -r spam received < <(tr -d '\r' <"$plugins/Sparrel$(date +%Y).csv" | awk -F, -v today="$today" '
    NR == 2 { for (i = 2; i <= NF; ++i) if ($i == today) col = i }
    NR >= 3 && NR <= 4 && col { row[NR] = $col }
    END { print row[3] + 0, row[4] + 0 }')
  mails=$(wc -l <"$data/verdicts.txt")
  verdicts=$(grep -c 'X-Sparrel-Result: spam' "$data/verdicts.txt" || true)
  [ "$received" = "$mails" ] && [ "$spam" = "$verdicts" ] ||
    fail "$system: statistics SpamMail=$spam ReciveMail=$received for $verdicts spam verdicts of $mails mails"
  echo "$system: $mails mails retrieved, $verdicts spam verdicts, counted so in the statistics"
}

# Windows: the mail client is installed in a folder of its own (the build's
# bin/ holds a plug-in already, which the installer would take for an
# earlier installation), the data folder is registered (the registry values
# installers read), and nestwing.exe, run in a copy of the package, installs
# Sparrel into the data folder's PlugIns folder (choice d, Next, Finish).
say "installing the Windows package with nestwing.exe"
mkdir -p "$work/K2"
cp "$win/bin/kestrix-sim.exe" "$win"/bin/*.dll "$work/K2/"
windata="$work/windows"
mkdir -p "$windata"
sim_wine "$windata" register >/dev/null || fail "kestrix-sim.exe register failed: $(tail -5 "$windata/sim.log")"
cp -r "$win/package/Sparrel" "$work/package"
(cd "$work/package" && "$WINE" nestwing.exe --answer d --answer n --answer finish Sparrel) >"$work/nestwing.log" 2>&1 || true
dll=$(find "$windata/PlugIns" -maxdepth 1 -iname 'sparrel.dll' | head -1)
[ -n "$dll" ] || { cat "$work/nestwing.log" "$windata/sim.log"; fail "nestwing.exe did not install Sparrel.dll into the data folder"; }
[ -n "$(find "$windata" -maxdepth 1 -iname 'Sparrel.pul')" ] || fail "nestwing.exe wrote no install record Sparrel.pul"
[ -n "$(find "$windata/PlugIns" -maxdepth 1 \( -iname 'Sparrel.txt' -o -iname 'Sparrel_en.txt' \) | head -1)" ] ||
  fail "nestwing.exe did not install the readme"
echo "installed: ${dll#"$windata/"} and $(find "$windata/PlugIns" -type f | wc -l) files in all"

say "retrieving samples/mailbox with kestrix-sim.exe under Wine"
job wine "$windata"
if [ -n "$linux" ]; then
  say "the same run on Linux"
  linuxdata="$work/linux"
  mkdir -p "$linuxdata/PlugIns"
  cp "$linux/PlugIns/libsparrel.so" "$linuxdata/PlugIns/"
  job linux "$linuxdata"
  diff -u "$linuxdata/verdicts.txt" "$windata/verdicts.txt" >"$work/verdicts.diff" ||
    { cat "$work/verdicts.diff"; fail "the Windows verdicts differ from the Linux ones"; }
  echo "every mail has the same folder and X-Sparrel- lines on both systems"
fi
column -t -s $'\t' "$windata/verdicts.txt" | sed 's/^/  /'
echo "wine-retrieval: passed in $(($(date +%s) - started)) s"
