#!/usr/bin/env bash
# Installs what is missing, builds, and shows the plug-in at work in a fresh
# data folder: the list server starts on 127.0.0.1 with a small block list,
# the plug-in downloads that list when it starts and learns from the training
# mails of samples/training, then the substitute mail client retrieves the
# sample mailbox through it. Prints, per mail, the folder it ended in and its
# X-Sparrel- lines, then the day's statistics row, which it checks against
# the retrieval: the script fails when they disagree. Then the plug-in
# reports a spam to SpamCop, to the network operators found by a header
# investigation, and through a template, against sites of our own
# (sparrel-report-server). Ends with pictures of
# the settings dialog's pages, and the report page's week chart, month chart
# and statistics worksheet, in the data folder. The servers stop with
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

# Waits for a server's "listening on URL/" line and prints URL.
server_url() {
  for _ in $(seq 100); do
    grep -q '^listening on ' "$1" && break
    sleep 0.1
  done
  sed -n 's|^listening on \(http://[^/]*\)/$|\1|p' "$1"
}

# The sites the reports go to, played by sparrel-report-server on 127.0.0.1:
# SpamCop's pages (with the user's account), the header investigation and
# the web-site check. It records every request it receives.
say "starting sparrel-report-server"
build/bin/sparrel-report-server --port 0 --spamcop-user demo@example.org --spamcop-password 'p&ss=w0rd' \
  --abuse abuse@dyn.example.net --record "$data/report-server.record" >"$data/report-server.log" 2>&1 &
servers=$!
trap 'kill $servers 2>/dev/null || true' EXIT
sites=$(server_url "$data/report-server.log")
[ -n "$sites" ] || { cat "$data/report-server.log"; exit 1; }
echo "report sites: $sites"

# The list server on 127.0.0.1 with a free port; its version page names the
# investigation and web-check sites above.
say "starting sparrel-list-server"
cp samples/blocklist.txt "$data/blocklist.txt"
build/bin/sparrel-list-server --list "$data/blocklist.txt" --port 0 \
  --investigation-site "Sparrel header investigation=$sites/hdpar" --web-check "Sparrel web check=$sites/webcheck/" \
  >"$data/list-server.log" 2>&1 &
servers="$servers $!"
url=$(server_url "$data/list-server.log")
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
printf '[Set]\r\nWakeOn=On\r\n[Debug]\r\nLogging=True\r\nVersionPageURL=%s/version.html\r\nCheckRequestHost=%s\r\nSpamCopURL=%s/\r\n' \
  "$url" "${url#http://}" "$sites" >>"$plugins/Sparrel.ini"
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

# Reporting. The SpamCop account arrives as the service's authorization mail,
# which the plug-in takes on retrieval. Then three reports of the trashed
# spam, each answered from an answer file as a user would act:
# - to SpamCop: the plug-in logs in, posts the whole mail, takes the tracking
#   address into the mail's header; the user confirms the report on the
#   service's page ("submit 1") and the window closes on the final page;
# - to the network operators: the header goes to the investigation site, the
#   abuse contacts found on its page are offered in the destination form, the
#   user ticks one and types another, picks a template, and the plug-in opens
#   a compose window with the report;
# - through a template that names its own destination (その他へ送信).
say "reporting the spam"
sim retrieve samples/reporting >/dev/null
echo "SpamCop account from the authorization mail: $(sed -n 's/^SpamCopMail=\(.*\)\r\?$/\1/p' "$plugins/Sparrel.ini" | tail -1)"
reported=$(awk -F'\t' '/X-Sparrel-Result: spam/ { print $1; exit }' "$data/retrieve.txt")
[ -n "$reported" ] || { echo "no spam to report" >&2; exit 1; }
echo "the mail reported: $reported ($(reported=$reported awk -F'\t' '$1 == ENVIRON["reported"] { sub(/.*\//, "", $3); print $3 }' "$data/retrieve.txt"))"
report_run() {  # ANSWERS ITEM: a reporting command on the spam, its output in $data/report-run.txt
  sim --answers "$1" run "$2" --select "$reported" </dev/null >"$data/report-run.txt"
}
echo
echo "-- SpamCop"
printf 'yes\nsubmit 1\n' >"$data/spamcop-answers.txt"
report_run "$data/spamcop-answers.txt" 'SpamCopに送信'
tracking=$(sim show "$reported" | sed -n 's/^\(X-Sparrel-SpamCopID: .*\)\r\?$/\1/p')
[ -n "$tracking" ] || { echo "SpamCop: no tracking address in the mail" >&2; exit 1; }
echo "$tracking"
grep -a -E '\[Web Form\](Welcom!|SpamCop Post Start|Report!)' "$plugins/Sparrel.log" | tail -3 | sed 's/^/log: /'

echo
echo "-- abuse report after the header investigation"
cat >"$data/abuse-answers.txt" <<EOF
yes
ok
check Candidate1
type LabeledEdit1 postmaster@cheap-meds.example
click Button1
ok
file $PWD/samples/templates/abuse-report.tml
ok
EOF
report_run "$data/abuse-answers.txt" 'メール調査後abuse宛に送信'
grep -a '\[Web Form\]Abuse Find' "$plugins/Sparrel.log" | tail -1 | sed 's/^/log: /'
# The destination form as it was shown (forms are printed on the mail client's log).
grep -a '^    \[ \] Candidate' "$data/kestrix-sim.log" | sed 's/^ *\[ \] /offered: /' || true
sed -n '/^compose: /,$p' "$data/report-run.txt" | head -12
grep -q '^compose: ' "$data/report-run.txt" || { echo "abuse report: no compose window" >&2; exit 1; }

echo
echo "-- report through a template that names its destination"
printf 'yes\nfile %s\nok\n' "$PWD/samples/templates/report-to-isp.tml" >"$data/etc-answers.txt"
report_run "$data/etc-answers.txt" 'その他へ送信'
sed -n '/^compose: /,$p' "$data/report-run.txt" | head -10
grep -q '^compose: ' "$data/report-run.txt" || { echo "report through a template: no compose window" >&2; exit 1; }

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
