#!/usr/bin/env bash
# Installs what is missing, builds, and shows the plug-in at work in a fresh
# data folder: the list server starts on 127.0.0.1 with a small block list,
# the plug-in downloads that list when it starts and learns from the training
# mails of samples/training, then the substitute mail client retrieves the
# sample mailbox through it. Prints, per mail, the folder it ended in and its
# X-Sparrel- lines, then the day's statistics row. The server stops with
# this script.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" >/dev/null
data=$(mktemp -d)
export KESTRIX_REGISTRY="$data/registry"
mkdir -p "$data/PlugIns"
cp build/bin/PlugIns/libsparrel.so "$data/PlugIns/"
sim() { build/bin/kestrix-sim --data "$data" --no-exe-plugins --answer yes --quiet "$@"; }

# The list server on 127.0.0.1 with a free port.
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
echo "list server: $url ($(grep -c '^[0-9]' samples/blocklist.txt) blocked addresses)"

# The first start only prepares the settings.
sim tick 1 >/dev/null 2>&1
plugins="$data/PlugIns"
# The plug-in is pointed at the list server and downloads at every start. The
# user's lists: a white-listed sender, the rejected domain .cn (its position in
# the TLD list), a blocked web host; the X-Spam-Flag of other filters is
# honoured, the URL block list is on and the log is written.
printf '[Set]\r\nWakeOn=On\r\n[Debug]\r\nLogging=True\r\nVersionPageURL=%s/version.html\r\nCheckRequestHost=%s\r\n' \
  "$url" "${url#http://}" >>"$plugins/Sparrel.ini"
printf '1,alice@example.org,sample\r\n' >"$plugins/Sparrel.whi"
printf 'work-from-home.example\r\n' >"$plugins/Sparrel.ulb"
cn=$(($(grep -n '^\.cn ' plugin/resources/TLD.txt | cut -d: -f1) - 1))
{
  printf '[Tld]\r\nCount=%d\r\n' "$(($(wc -l <plugin/resources/TLD.txt) - 1))"
  printf '%d=1\r\n' "$cn"
} >"$plugins/Sparrel.tld"
printf '[Set]\r\nXSpamFlag=True\r\nURLBLOn=True\r\n' >>"$plugins/Sparrel.ini"

# Learning: the training mails are put into two folders of the mailbox and
# learned with the plug-in's commands for selected mails.
for kind in spam clean; do
  mkdir -p "$data/Main.mb/Training-$kind"
  cp samples/training/$kind/*.eml "$data/Main.mb/Training-$kind/"
done
sim run '複数選択中のメールをSpam学習(&U)' --select all --folder Main.mb/Training-spam >/dev/null 2>&1
sim run '複数選択中のメールをClean学習(&V)' --select all --folder Main.mb/Training-clean >/dev/null 2>&1
echo "learned: $(ls samples/training/spam | wc -l) spam and $(ls samples/training/clean | wc -l) clean mails"

# Retrieval: one line a mail, in the order of the sample files.
echo
printf '%-28s %-8s %s\n' MAIL FOLDER X-SPARREL-LINES
paste <(ls samples/mailbox) <(sim retrieve samples/mailbox 2>/dev/null | grep -v '^retrieved ') |
  awk -F'\t' '{
    folder = $3; sub(/^Main\.mb\\/, "", folder); sub(/\\$/, "", folder)
    if (folder == "!!!!Inbox") folder = "inbox"; else if (folder == "!Trash") folder = "trash"
    lines = $4; gsub(/ X-Sparrel-/, "\n" sprintf("%38s", "") "X-Sparrel-", lines)
    printf "%-28s %-8s %s\n", $1, folder, lines
  }'

# The block list in use came from the server: the plug-in's log of that start.
echo
grep -a -E '\[ListGet\]Get All OK|\[ListCreate\]List OK' "$plugins/Sparrel.log" | tail -2 | sed 's/^/log: /'

# The day's statistics: today's column of this year's sheet.
today=$(date +%Y/%m/%d)
echo
awk -F, -v today="$today" '
  NR == 2 { for (i = 2; i <= NF; ++i) if ($i == today) col = i }
  NR >= 3 && NR <= 5 && col { printf "%s %s=%s", (NR == 3 ? "statistics " today ":" : ""), $1, $col }
  END { print "" }' "$plugins/Sparrel$(date +%Y).csv"
echo "data folder: $data"
