#!/usr/bin/env bash
# Installs what is missing, builds, and shows the plug-in at work in a fresh
# data folder: it learns from the training mails of samples/training, then
# the substitute mail client retrieves the sample mailbox through it. Prints,
# per mail, the folder it ended in and its X-Sparrel- lines, then the day's
# statistics row.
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

# The first start only prepares the settings.
sim tick 1 >/dev/null 2>&1
plugins="$data/PlugIns"
# The user's lists: a white-listed sender, the rejected domain .cn (its
# position in the TLD list), a blocked web host; the X-Spam-Flag of other
# filters is honoured, the URL block list is on and the log is written.
printf '1,alice@example.org,sample\r\n' >"$plugins/Sparrel.whi"
printf 'work-from-home.example\r\n' >"$plugins/Sparrel.ulb"
cn=$(($(grep -n '^\.cn ' plugin/resources/TLD.txt | cut -d: -f1) - 1))
{
  printf '[Tld]\r\nCount=%d\r\n' "$(($(wc -l <plugin/resources/TLD.txt) - 1))"
  printf '%d=1\r\n' "$cn"
} >"$plugins/Sparrel.tld"
printf '[Set]\r\nXSpamFlag=True\r\nURLBLOn=True\r\n[Debug]\r\nLogging=True\r\n' >>"$plugins/Sparrel.ini"
# The list service's directory as after today's check, so commands run offline.
sb64() { printf '%s' "$1" | base64 -w0 | perl -pe 's/(.)/chr((ord($1) - 7) % 256)/ge'; }
printf '[Set]\r\nSerialVerLimit=99999999999999\r\nSPIP=%s\r\n' "$(sb64 list.invalid)" >>"$plugins/Sparrel.ini"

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

# The day's statistics: today's column of this year's sheet.
today=$(date +%Y/%m/%d)
echo
awk -F, -v today="$today" '
  NR == 2 { for (i = 2; i <= NF; ++i) if ($i == today) col = i }
  NR >= 3 && NR <= 5 && col { printf "%s %s=%s", (NR == 3 ? "statistics " today ":" : ""), $1, $col }
  END { print "" }' "$plugins/Sparrel$(date +%Y).csv"
echo "data folder: $data"
