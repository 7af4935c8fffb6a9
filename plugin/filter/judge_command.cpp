/*
 * Judges the mails selected in the mail client one at a time, then marks and moves those found to
 * be spam. JudgeSelectedMails takes a private copy of the block list before the run. For each
 * mail, JudgeMail reads the header and applies the white list, the block list, the URL list and
 * the classifier in that order, stopping at the first decision. The source is fetched only when a
 * test after the block list needs it. Spam ids are collected in selection order and handed to
 * MarkAndMove once every mail is judged.
 */
#include "plugin/filter/judge_command.hpp"

#include <string>
#include <vector>

#include "platform/message_pump.hpp"
#include "plugin/bayes/learning.hpp"
#include "plugin/bayes/scoring.hpp"
#include "plugin/core/block_list_lock.hpp"
#include "plugin/core/log.hpp"
#include "plugin/core/process_state.hpp"
#include "plugin/core/text.hpp"
#include "plugin/filter/dialogs.hpp"
#include "plugin/filter/filter_lists.hpp"
#include "plugin/filter/header_analysis.hpp"
#include "plugin/filter/incoming_filter.hpp"
#include "plugin/host/kestrix_api.hpp"
#include "sparrel/messages.hpp"

namespace sparrel {
namespace {

constexpr const char* kTag = " [Spam Judge]";

void JudgeLog(const std::string& text) { Log(kTag + text); }

// The sending addresses of a header: every line is searched (up to three
// addresses each, duplicates kept); an address that occurs inside an IP
// white-list entry is dropped.
std::vector<std::string> JudgedAddresses(const std::string& header) {
  std::vector<std::string> ips;
  const auto& whiteIps = FilterLists().ipWhiteList;
  for (auto& ip : ExtractSendingIps(SplitLines(header), IpExtraction::Command)) {
    if (!IpWhiteEntryContaining(whiteIps, ip)) ips.push_back(std::move(ip));
  }
  return ips;
}

bool HitsBlockList(const std::vector<std::string>& ips, const BlockListSnapshot& copy) {
  bool hit = false;
  for (const auto& ip : ips) {
    // After the first hit the remaining addresses are still logged, but no longer tested against
    // the list.
    if (!hit && copy.IsBlocked(IpToNumber(ip))) {
      JudgeLog("Spam Hit! IP is " + ip);
      hit = true;
    } else {
      JudgeLog("IP is " + ip);
    }
  }
  return hit;
}

bool HitsUrlBlockList(const std::string& source) {
  const auto url = FirstBlockedUrl(ExtractUrls(source), FilterLists().urlBlockList);
  if (url) JudgeLog("Spam Hit! URL is " + *url);
  return url.has_value();
}

bool HitsClassifier(const std::string& source) {
  // Without a source there is nothing to analyse (an empty source would
  // stand for the current mail).
  if (source.empty() || RegisterTokens(false, source, false, false) == kJapaneseExcluded) return false;
  const float score = ScoreCurrentTokens();
  // At or above the threshold the mail is spam.
  if (static_cast<double>(score) < State().settings.bayes.judge) return false;
  JudgeLog("Spam Hit! BayesResult is " + FloatText(score));
  return true;
}

// One selected mail: true when it is judged spam.
bool JudgeMail(const std::string& id, const BlockListSnapshot& copy) {
  JudgeLog("CurrentMail:" + id);
  const auto header = Api().Header(id);
  // A mail whose header cannot be read counts as not spam.
  if (!header) {
    JudgeLog("No Header...");
    return false;
  }
  JudgeLog("CurrentMailHeaderCount is " + std::to_string(CountLines(*header)));
  const FilterHeaderScan scan = ScanJudgedHeader(*header);
  // Only From and To are matched here, not Cc.
  if (const auto hit = MatchJudgedMail(FilterLists().mailWhiteList, scan.fromLine, scan.toLine)) {
    JudgeLog("WhiteList Hit! is " + std::string(hit->field) + hit->entry);
    return false;
  }
  const auto ips = JudgedAddresses(*header);
  JudgeLog("IP Count is " + std::to_string(ips.size()));
  if (HitsBlockList(ips, copy)) return true;
  std::optional<std::string> source;
  // Fetches the source at most once and shares it between the URL test and the classifier. An
  // unreadable source becomes empty, which the classifier treats as no mail.
  const auto sourceText = [&]() -> const std::string& {
    if (!source) source = Api().Source(id).value_or("");
    return *source;
  };
  // The URL test is skipped for an empty URL list, so the source may never be fetched.
  if (!FilterLists().urlBlockList.Empty() && HitsUrlBlockList(sourceText())) return true;
  return State().settings.BayesOn() && HitsClassifier(sourceText());
}

// The folder the user's spam goes to; empty when it stays where it is.
std::string SpamFolder() {
  const auto& s = State().settings;
  // The setting values are matched exactly; any other value leaves spam in place, marked but not
  // moved.
  if (s.mailOpe == "Sel") return s.selFol;
  if (s.mailOpe == "Trash") return Api().CurrentMailBox() + "!Trash\\";
  return {};
}

void MarkAndMove(const std::vector<std::string>& spam) {
  const bool selected = State().settings.mailOpe == "Sel";
  for (std::size_t j = 0; j < spam.size(); ++j) {
    const std::string& id = spam[j];
    // Progress numbers count from 1.
    Api().SetMessageText(std::string(msg::kJudgeMoving) + std::to_string(j + 1));
    Api().KXA_SetCurrentMail(id.c_str());
    Api().KXA_SetStatus(id.c_str(), 1, 0);
    Api().KXA_SetSpecifiedHeader("X-Sparrel-Result", "spam");
    Api().KXA_SetSpecifiedHeader("X-Sparrel-Comment", "MANUAL");
    platform::PumpMessages();
    const std::string folder = SpamFolder();
    // With no spam folder, the mail keeps its marks and stays where it is.
    if (folder.empty()) continue;
    Api().KXA_MoveSelectedMessages(folder.c_str(), 0);
    Api().KXA_SetSel(nullptr, 0);
    Api().KXA_MoveSelectedMessages(folder.c_str(), -1);
    JudgeLog((selected ? "Action is Move To Selected Folder " : "Action is Move To Trash Folder ") + id);
  }
}

}  // namespace

int JudgeSelectedMails() {
  // Refuses to run while the plug-in's own list update holds the list.
  if (BlockListLockHeld()) {
    JudgeLog("Data Already Locked...");
    return 1;
  }
  BlockListSnapshot copy;
  auto& tables = BlockLists();
  // A failed copy is only logged; the run goes on with copy as constructed.
  if (!tables.lock || !TakeSnapshot(*tables.lock, copy)) JudgeLog("Mutex Unlocke Error!");

  JudgeLog("Start!");
  const std::vector<std::string> ids = Api().SelectedMails();
  const std::string n = std::to_string(ids.size());
  JudgeLog("Select Mail Count is " + n);
  std::vector<std::string> spam;
  for (std::size_t k = 0; k < ids.size(); ++k) {
    const std::string progress = std::to_string(k + 1) + "/" + n;
    JudgeLog("CurrentMailID is " + progress);
    Api().SetMessageText(std::string(msg::kJudgeAnalysing) + progress);
    platform::PumpMessages();
    if (!JudgeMail(ids[k], copy)) continue;
    // Each spam mail adds to the spam count in the retrieval state.
    ++State().retrieval.retrievalSpamCount;
    spam.push_back(ids[k]);
  }
  // Nothing is marked or moved until every selected mail has been judged.
  if (spam.empty()) {
    ShowMessage(std::string(msg::kJudgeNoSpamBefore) + n + std::string(msg::kJudgeNoSpamAfter));
  } else {
    MarkAndMove(spam);
    JudgeLog("Spam Mail Count is " + std::to_string(spam.size()));
    JudgeLog("Total Mail Count is " + n);
    ShowMessage(n + std::string(msg::kJudgeSpamMiddle) + std::to_string(spam.size()) +
                std::string(msg::kJudgeSpamAfter));
  }
  JudgeLog("End");
  return 0;
}

}  // namespace sparrel
