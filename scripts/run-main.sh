#!/usr/bin/env bash
# Installs what is missing, builds, and shows the plug-in at work in a fresh
# data folder: the list server starts on 127.0.0.1 with a small block list,
# the plug-in downloads that list when it starts and learns from the training
# mails of samples/training, then the substitute mail client retrieves the
# sample mailbox through it. Prints, per mail, the folder it ended in and its
# X-Sparrel- lines, then the day's statistics row, which it checks against
# the retrieval: the script fails when they disagree. Ends with pictures of
# the settings dialog's pages, and the report page's week chart, month chart
# and statistics worksheet, in the data folder. The server stops with
# this script.
set -euo pipefail
cd "$(dirname "$0")/.."
say() { printf '== %s\n' "$*"; }

say "checking the Debian packages the build needs (scripts/install-deps.sh)"
scripts/install-deps.sh
say "configuring the build in build/"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
say "building with $(nproc) jobs (the first build takes several minutes)"
cmake --build build -j"$(nproc)" >build/run-main-build.log 2>&1 || {
  tail -40 build/run-main-build.log
  exit 1
}
data=$(mktemp -d)
export KESTRIX_REGISTRY="$data/registry"
mkdir -p "$data/PlugIns"
cp build/bin/PlugIns/libsparrel.so "$data/PlugIns/"
say "data folder: $data"

# Every run of the mail client is logged; a failed one (also a command the
# plug-in refused with an error box) shows its output and ends the script.
sim() {
  local log="$data/kestrix-sim.log"
  echo "\$ kestrix-sim $*" >>"$log"
  if ! build/bin/kestrix-sim --data "$data" --no-exe-plugins --answer yes --quiet "$@" 2>>"$log"; then
    echo "kestrix-sim $* failed:" >&2
    tail -20 "$log" >&2
    exit 1
  fi
}

# The list server on 127.0.0.1 with a free port.
say "starting sparrel-list-server"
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
say "the plug-in's first start"
sim tick 1 >/dev/null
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
say "learning the training mails of samples/training"
for kind in spam clean; do
  mkdir -p "$data/Main.mb/Training-$kind"
  cp samples/training/$kind/*.eml "$data/Main.mb/Training-$kind/"
done
sim run '複数選択中のメールをSpam学習(&U)' --select all --folder Main.mb/Training-spam >/dev/null
sim run '複数選択中のメールをClean学習(&V)' --select all --folder Main.mb/Training-clean >/dev/null
setting() { sed -n "s/^$1=\([0-9]*\)\r\?$/\1/p" "$plugins/Sparrel.ini" | tail -1; }
echo "learned: $(setting SpamMailCount) spam and $(setting WhiteMailCount) clean mails (SpamMailCount, WhiteMailCount of Sparrel.ini)"

# Retrieval: one line a mail, with the sample file it came from.
say "retrieving samples/mailbox"
sim retrieve samples/mailbox >"$data/retrieve.txt"
echo
printf '%-28s %-8s %s\n' MAIL FOLDER X-SPARREL-LINES
grep -v '^retrieved ' "$data/retrieve.txt" |
  awk -F'\t' '{
    folder = $2; sub(/^Main\.mb\\/, "", folder); sub(/\\$/, "", folder)
    if (folder == "!!!!Inbox") folder = "inbox"; else if (folder == "!Trash") folder = "trash"
    file = $3; sub(/.*\//, "", file)
    lines = $4; gsub(/ X-Sparrel-/, "\n" sprintf("%38s", "") "X-Sparrel-", lines)
    printf "%-28s %-8s %s\n", file, folder, lines
  }'

# The block list in use came from the server: the plug-in's log of that start.
echo
grep -a -E '\[ListGet\]Get All OK|\[ListCreate\]List OK' "$plugins/Sparrel.log" | tail -2 | sed 's/^/log: /'

# The day's statistics: today's column of this year's sheet, which must count
# every retrieved mail once and every spam verdict of the retrieval.
today=$(date +%Y/%m/%d)
read -r spam received ratio < <(awk -F, -v today="$today" '
  NR == 2 { for (i = 2; i <= NF; ++i) if ($i == today) col = i }
  NR >= 3 && NR <= 5 && col { row[NR] = $col }
  END { print row[3] + 0, row[4] + 0, row[5] + 0 }' "$plugins/Sparrel$(date +%Y).csv")
echo
echo "statistics $today: SpamMail=$spam ReciveMail=$received Ratio(%)=$ratio"
mails=$(grep -vc '^retrieved ' "$data/retrieve.txt")
verdicts=$(grep -c 'X-Sparrel-Result: spam' "$data/retrieve.txt" || true)
[ "$mails" -gt 0 ] || { echo "no mail retrieved" >&2; exit 1; }
expected=$(((100 * verdicts + mails - 1) / mails))
if [ "$received" != "$mails" ] || [ "$spam" != "$verdicts" ] || [ "$ratio" != "$expected" ]; then
  echo "wrong statistics: expected SpamMail=$verdicts ReciveMail=$mails Ratio(%)=$expected" >&2
  exit 1
fi

# The settings dialog as this run left the settings: one picture a page,
# taken without acting on it (no answers, no terminal: the dialog stays as shown).
say "drawing the settings dialog's pages"
sim setup --pictures "$data/pictures" </dev/null >"$data/pictures.txt"
pictures=$(sed -n 's/^picture\t//p' "$data/pictures.txt")
if [ -z "$pictures" ]; then
  echo "no page drawn: the plug-in showed no form"
else
  echo "$pictures"
fi

# The report page of the settings dialog: the week chart, the month chart and
# the statistics worksheet saved with its buttons, the save dialogs answered
# from the answer queue.
say "saving the report page's charts and worksheet"
report="$data/report"
mkdir -p "$report"
cat >"$data/report-answers.txt" <<EOF
page PageReport
click ReportSaveBmp
file $report/week-chart.bmp
page ReportMonthTab
click ReportSaveBmp
file $report/month-chart.bmp
click ReportSaveXls
file $report/statistics.xls
click CancelButton
EOF
sim --answers "$data/report-answers.txt" setup </dev/null >"$data/report.txt"
for file in week-chart.bmp month-chart.bmp statistics.xls; do
  [ -s "$report/$file" ] || { echo "the report page did not write $file" >&2; exit 1; }
  echo "$report/$file"
done
echo "data folder: $data"
