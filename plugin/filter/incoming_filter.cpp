/*
 * Runs each retrieved message through the spam tests and turns the first decisive test into a
 * FilterAnswer. FilterIncomingMail handles the per-call gates: the master switch, the pending
 * move, a running command and the block-list snapshot. It then hands the message to CheckMessage,
 * which scans the header and tries the white list, rejected TLDs, the subject, and the address,
 * URL and classifier tests in that order. Answers are built through Lines, which records the
 * result text in the retrieval state, or Spam, which also counts the message and sets the
 * pendingMove flag that the next call reads.
 */
#include "plugin/filter/incoming_filter.hpp"

#include "plugin/bayes/learning.hpp"
#include "plugin/bayes/scoring.hpp"
#include "plugin/core/block_list_lock.hpp"
#include "plugin/core/log.hpp"
#include "plugin/core/process_state.hpp"
#include "plugin/core/text.hpp"
#include "plugin/filter/filter_lists.hpp"
#include "plugin/filter/header_analysis.hpp"
#include "plugin/filter/pending_move.hpp"
#include "plugin/listsvc/registration_cache.hpp"
#include "plugin/filter/sjis.hpp"
#include "plugin/host/kestrix_api.hpp"
#include "sparrel/messages.hpp"

namespace sparrel {

namespace rh = result_header;

// Both lists keep the order of ips; a white-listed address is logged as itself.
IpWhiteListOutcome RemoveWhiteListedIps(const std::vector<std::string>& ips, const WhiteList& ipWhiteList) {
  IpWhiteListOutcome outcome;
  for (const auto& ip : ips) {
    if (IsIpWhiteListed(ipWhiteList, ip))
      outcome.removedBy.push_back(ip);  // the entry equals the address
    else
      outcome.remaining.push_back(ip);
  }
  return outcome;
}

// Counts the lines of the prefix that ends with the match's first character, so the match's line
// is the last one. In "a\r\nbX", "X" is at 4, the prefix has 2 lines and the answer is 1. The
// empty text is rejected after find because find returns 0 for it.
long FirstLineContaining(std::string_view message, std::string_view text) {
  const auto at = message.find(text);
  if (text.empty() || at == std::string_view::npos) return -1;
  return static_cast<long>(CountLines(message.substr(0, at + 1))) - 1;
}

std::size_t CountLines(std::string_view message) {
  std::size_t lines = 0;
  std::size_t i = 0;
  for (; i < message.size(); ++i) {
    if (message[i] != '\r' && message[i] != '\n') continue;
    ++lines;
    // A CR directly followed by LF is one line end, so "a\r\nb" has 2 lines, not 3.
    if (message[i] == '\r' && i + 1 < message.size() && message[i + 1] == '\n') ++i;
  }
  // A final line without an end still counts: "a\nb" gives 2, "a\n" gives 1 and the empty message
  // gives 0.
  const bool openLastLine = !message.empty() && message.back() != '\r' && message.back() != '\n';
  return lines + (openLastLine ? 1 : 0);
}

bool IsUnconsentedSubject(std::string_view decodedSubject) {
  return ContainsTextMb(decodedSubject, msg::kFilterUnconsentedMarker);
}

std::optional<std::string> FirstBlockedUrl(const std::vector<std::string>& urls, const UrlBlockList& list) {
  if (urls.empty() || list.Empty()) return std::nullopt;
  return list.FirstListed(urls);
}

namespace {

// True when the autoStudy setting is set; every caller skips learning when this returns true.
bool AutoLearnStopped() { return State().settings.bayes.autoStudy; }

// Analyses the message into MailTokenList; false for a Japanese mail that is
// excluded from analysis.
bool Analyse(const std::string& message) { return RegisterTokens(false, message, false, false) != kJapaneseExcluded; }

// Stores the tokens of the last Analyse call as spam or as white mail. Every caller runs it only
// after Analyse returned true.
void LearnAnalysed(bool asSpam) {
  PutAnalysedTokens(asSpam);
  State().retrieval.learnedDuringRetrieval = true;
}

// Every answer from the header scan on ends with this line.
FilterAnswer EndCheck(FilterAnswer answer) {
  Log(" [BFilter]SpamCheck End...");
  return answer;
}

// An answer that ends the message with these lines.
FilterAnswer Lines(std::string text) {
  // The recorded text is what GreyAnswer later extends for a white-listed sender.
  State().retrieval.resultHeaderText = text;
  return FilterAnswer::Header(std::move(text), kFilterNoRule);
}

// A spam verdict: the lines now, the move at the next call.
FilterAnswer Spam(std::string text) {
  auto& state = State();
  state.retrieval.resultHeaderText = text;
  ++state.retrieval.retrievalSpamCount;
  // The next call of FilterIncomingMail sees this flag and answers the move instead of testing
  // again; kFilterCallAgain asks the mail client for that call.
  state.flags.pendingMove = true;
  return FilterAnswer::Header(std::move(text), kFilterCallAgain);
}

// The snapshot of the master list for this retrieval. False while the
// plug-in's own list update holds the list (it lets the mail client work
// while it decodes); a lock held elsewhere keeps the previous snapshot.
bool TakeRetrievalSnapshot() {
  if (BlockListLockHeld()) {
    Log(" [BFilter]Busy...");
    return false;
  }
  auto& tables = BlockLists();
  if (tables.lock && TakeSnapshot(*tables.lock, tables.snapshot)) {
    Log(" [BFilter]List OK");
  } else {
    Log(" [BFilter]Data Already Locked...");
    Log(" [BFilter]Old List");
  }
  // Set even when the old snapshot is kept, so later messages of the same retrieval skip this step
  // until the flag is cleared.
  State().flags.retrievalInProgress = true;
  return true;
}

std::optional<MailWhiteHit> CheckWhiteList(const FilterHeaderScan& scan) {
  Log(" [BFilter]White Check Start...");
  // Only the From, To and Cc lines are matched; whiteToAdd is passed through to the matcher.
  const auto hit = MatchIncomingMail(FilterLists().mailWhiteList, scan.fromLine, scan.toLine, scan.ccLine,
                                     State().settings.whiteToAdd);
  if (hit) {
    Log(" [BFilter]WhiteList Hit! is " + std::string(hit->field) + hit->entry);
    Log(" [BFilter]WhiteList No." + std::to_string(hit->row));
    Log(" [BFilter]SpamCheck End...");
  }
  return hit;
}

// A white-listed sender. While the classifier's test is off it still learns
// white mail that it would have judged spam.
FilterAnswer WhiteAnswer(const std::string& message) {
  const auto& s = State().settings;
  Log(" [BFilter]White Proc");
  std::string text(rh::kWhite);
  // White mail is learned only while the classifier's test is off and learning is not stopped.
  if (!s.BayesOn() && !AutoLearnStopped()) {
    Log(" [BFilter]Bayes Lean");
    if (!Analyse(message)) {
      Log(" [BFilter]Japanese Mail Exit...");
    } else if (static_cast<double>(ScoreCurrentTokens()) > s.bayes.judge) {
      Log(" [BFilter]Study of WhiteMail");
      LearnAnalysed(false);
      text = rh::Lines({rh::kWhite, rh::kLearnedWhite, rh::kAutoLearn});
    }
  }
  return Lines(std::move(text));
}

std::optional<FilterAnswer> CheckRejectedTld(const std::string& message, const FilterHeaderScan& scan) {
  Log(" [BFilter]TLD Check Start...");
  const std::string tld = TopLevelDomainOf(ExtractMailAddress(scan.fromLine));
  // A From line that yields no top-level domain skips this test.
  if (tld.empty()) return std::nullopt;
  Log(" [BFilter]From TLD(" + tld + ")");
  const auto entry = FilterLists().rejectedTldList.FindRejected(tld);
  if (!entry) return std::nullopt;
  Log(" [BFilter]TLD Bingo!");
  // The learning lines only where the mail was learned: correcting the
  // verdict later takes back from the spam database what the lines say the
  // mail put there.
  if (AutoLearnStopped()) return Spam(rh::Lines({rh::kSpam, rh::RejectedTld(*entry)}));
  const bool analysed = Analyse(message);
  ScoreGraham();
  // A Japanese mail excluded from analysis has no tokens to learn, so it gets the plain spam
  // lines.
  if (!analysed) return Spam(rh::Lines({rh::kSpam, rh::RejectedTld(*entry)}));
  Log(" [BFilter]Study of SpamMail");
  LearnAnalysed(true);
  return Spam(rh::Lines({rh::kSpam, rh::RejectedTld(*entry), rh::kLearnedSpam, rh::kAutoLearn}));
}

std::optional<FilterAnswer> CheckSubject(const FilterHeaderScan& scan) {
  // The test runs only when the unCon setting is exactly "On".
  if (State().settings.unCon != "On") return std::nullopt;
  Log(" [BFilter]Subject Check Start...");
  // Only subjects naming ISO-2022-JP, in any case, are decoded and tested; other subjects pass on.
  if (!ContainsText(ToUpperAscii(scan.subjectLine), "ISO-2022-JP")) return std::nullopt;
  const std::string decoded = Api().MimeHeader(scan.subjectLine, 1024, 0);
  Log(" [BFilter]Japanese Mail. Subject is " + decoded);
  if (!IsUnconsentedSubject(decoded)) return std::nullopt;
  Log(" [BFilter]Hit! Un-consenting Mail.");
  return Spam(rh::Lines({rh::kSpam, rh::kUnconsented}));
}

std::string JoinedUrls(const std::vector<std::string>& urls) {
  std::string text;
  // Joins with commas between items only: {"a", "b"} gives "a,b".
  for (const auto& url : urls) text += (text.empty() ? "" : ",") + url;
  return text;
}

std::optional<std::string> FirstBlockedIp(const std::vector<std::string>& ips) {
  const auto& snapshot = BlockLists().snapshot;
  // Addresses are tried in the order given, each logged, up to the first one the snapshot blocks;
  // later ones are neither tested nor logged.
  for (const auto& ip : ips) {
    Log(" [BFilter]IP is " + ip);
    if (snapshot.IsBlocked(IpToNumber(ip))) return ip;
  }
  return std::nullopt;
}

// A white-listed sender whose mail came through a blocked address: marked
// grey (with a blocked URL, if any), not counted, not moved.
FilterAnswer GreyAnswer(const std::string& message, const std::string& ip) {
  Log(" [BFilter]Grey IP is " + ip);
  // Extends the text that WhiteAnswer recorded through Lines, because CheckMessage builds the
  // white answer before any grey test. The result goes through Lines, not Spam, so it is neither
  // counted nor moved.
  std::string text = State().retrieval.resultHeaderText + "\r\n" + rh::GreyIp(ip);
  const auto urls = ExtractUrls(message);
  Log(" [BFilter]URList:" + JoinedUrls(urls));
  if (const auto url = FirstBlockedUrl(urls, FilterLists().urlBlockList)) {
    text += "\r\n" + rh::GrayUrl(*url);
    Log(" [BFilter]Gray URL is " + *url);
  }
  return Lines(std::move(text));
}

// A blocked sending address: spam, scored on the way so that the classifier
// learns what it would have let through.
FilterAnswer BlockedIpAnswer(const std::string& message, const std::string& ip) {
  const auto& s = State().settings;
  const std::string blip = rh::BlockedIp(ip);
  // With the classifier off, the message is not analysed at all.
  if (!s.BayesOn()) return Spam(rh::Lines({rh::kSpam, blip}));
  if (!Analyse(message)) {
    Log(" [BFilter]Japanese Mail Exit...");
    return Spam(rh::Lines({rh::kSpam, blip}));
  }
  const float score = ScoreCurrentTokens();
  // At or above the threshold the classifier agrees, so the score is reported and nothing is
  // learned. Below it, the mail is learned as spam unless learning is stopped.
  if (static_cast<double>(score) >= s.bayes.judge)
    return Spam(rh::Lines({rh::kSpam, blip, rh::BayesResult(FloatText(score))}));
  Log(" [BFilter]BayesResult " + FloatText(score));
  if (AutoLearnStopped()) return Spam(rh::Lines({rh::kSpam, blip}));
  Log(" [BFilter]Study of SpamMail");
  LearnAnalysed(true);
  return Spam(rh::Lines({rh::kSpam, blip, rh::kLearnedSpam, rh::kAutoLearn}));
}

std::optional<FilterAnswer> CheckUrlBlockList(const std::string& message) {
  const auto urls = ExtractUrls(message);
  Log(" [BFilter]URList:" + JoinedUrls(urls));
  const auto url = FirstBlockedUrl(urls, FilterLists().urlBlockList);
  if (!url) return std::nullopt;
  FilterAnswer answer = Spam(rh::Lines({rh::kSpam, rh::BlockedUrl(*url)}));
  Log(" [BFilter]URLBL Hit!");
  return answer;
}

FilterAnswer CheckBayes(const std::string& message, const std::vector<std::string>& ips) {
  const auto& state = State();
  const auto& s = state.settings;
  Trace(" [BFilter]Message: " + message);
  // With the classifier off, every mail that got this far passes with the none lines.
  if (!s.BayesOn()) return Lines(std::string(rh::kNone));
  Log(" [BFilter]Bayes Check Start...");
  if (!Analyse(message)) {
    Log(" [BFilter]Japanese Mail Exit...");
    return Lines(std::string(rh::kNone));
  }
  const float score = ScoreCurrentTokens();
  const std::string scoreText = FloatText(score);
  Log(" [BFilter]BayesResult " + scoreText);
  // Below the threshold the mail passes; at or above it, the mail is spam.
  if (static_cast<double>(score) < s.bayes.judge) return Lines(std::string(rh::kNone));
  std::string text = rh::Lines({rh::kSpam, rh::BayesResult(scoreText)});
  // Auto-registration needs the cache setting, bayesSendIp exactly "True" and no server send in
  // progress. The remaining addresses, possibly none, go to the registration cache, and the
  // auto-regist line is added.
  if (s.sipCache && s.bayesSendIp == "True" && !state.flags.serverSendBusy) {
    for (const auto& ip : ips) RegistrationCache().Add(ip);
    text = rh::Lines({text, rh::kAutoRegist});
  }
  FilterAnswer answer = Spam(std::move(text));
  Log(" [BFilter]Bayes Hit!");
  return answer;
}

// The tests on the sending addresses, the URLs and the classifier. With a
// white hit only a blocked address can change the white answer (to grey).
FilterAnswer CheckAddresses(const std::string& message, const FilterHeaderScan& scan, bool white,
                            const FilterAnswer& whiteAnswer) {
  const auto& s = State().settings;
  Log(" [BFilter]IPSearch Start... " + std::to_string(scan.candidateLines.size()));
  const auto found = ExtractSendingIps(scan.candidateLines, IpExtraction::Filter);
  // With no address in the candidate lines, the check ends with the none lines before the URL list
  // or the classifier.
  if (found.empty()) {
    Log(" [BFilter]Not Find IP ...");
    return Lines(std::string(rh::kNone));
  }
  const auto outcome = RemoveWhiteListedIps(found, FilterLists().ipWhiteList);
  for (const auto& entry : outcome.removedBy) Log(" [BFilter]WhiteList Hit! is Delete IP:" + entry);
  const auto& ips = outcome.remaining;
  // When every address was white-listed or the IP test is off, the block list is skipped. The URL
  // test below also needs a remaining address, while the classifier runs regardless.
  if (!ips.empty() && !s.ipblOff) {
    if (const auto ip = FirstBlockedIp(ips)) {
      Log(" [BFilter]Spam Hit! is " + scan.subjectLine + " IP is " + *ip + " in Line " +
          std::to_string(FirstLineContaining(message, *ip)));
      return white ? GreyAnswer(message, *ip) : BlockedIpAnswer(message, *ip);
    }
  }
  // A white sender that passed the block list keeps its white answer; the URL list and the
  // classifier never run for it.
  if (white) return whiteAnswer;
  if (!ips.empty() && s.urlblOn) {
    if (auto answer = CheckUrlBlockList(message)) return *answer;
  }
  return CheckBayes(message, ips);
}

// Steps from the header scan on.
FilterAnswer CheckMessage(const std::string& message, const FilterServices& services) {
  const auto& s = State().settings;
  Log(" [BFilter]Message Count is " + std::to_string(CountLines(message)));
  Trace(" [BFilter]Message is \r\n" + message);
  const FilterHeaderScan scan = ScanFilterHeader(message, s.xSpamFlag, s.combzMode);
  // The marker stops end the check before any list is read: the own marker gives the none lines
  // and the spam flag gives the already lines.
  if (scan.stop == HeaderStop::OwnMarker) {
    Log(" [BFilter]X-Mailer-Plugin Sparrel Find! & Exit...");
    return Lines(std::string(rh::kNone));
  }
  if (scan.stop == HeaderStop::SpamFlag) {
    Log(" [BFilter]X-Spam-Flag:YES Find! & Exit...");
    return Lines(std::string(rh::kAlready));
  }
  // A mail for the Combz check is reported and answered there, before the white list.
  if (IsCombzCheckMail(scan, s)) return ReportToCombz(message, scan.combzId, services.postCombz);
  const bool white = CheckWhiteList(scan).has_value();
  FilterAnswer whiteAnswer;
  if (white) {
    whiteAnswer = WhiteAnswer(message);
  } else if (auto tld = CheckRejectedTld(message, scan)) {
    return *tld;
  }
  // The subject test runs for white senders too, and its spam answer replaces the white answer
  // already built.
  if (auto subject = CheckSubject(scan)) return *subject;
  return CheckAddresses(message, scan, white, whiteAnswer);
}

}  // namespace

FilterAnswer FilterIncomingMail(const std::string& message, const FilterServices& services) {
  auto& state = State();
  const auto& s = state.settings;
  auto& flags = state.flags;
  // The master switch is tested before the pending move, and Combz mode overrides it.
  if (s.noFilter == "True" && !s.combzMode) {
    Log(" [BFilter]NoFilter...");
    return FilterAnswer::None();
  }
  // This is the second call for a spam message. The flag is cleared first so that the move is
  // answered once; in Combz mode the report error is reset after it has chosen the answer.
  if (flags.pendingMove) {
    flags.pendingMove = false;
    const auto decision = DecidePendingMove(s, state.retrieval.combzReportError);
    if (s.combzMode) state.retrieval.combzReportError = false;
    for (const auto& line : decision.log) Log(line);
    return decision.answer;
  }
  if (flags.commandRunning) {
    Log(" [BFilter]SpamReg...");
    return FilterAnswer::None();
  }
  Log(" [BFilter]SpamCheck Start.");
  // The snapshot is taken once per retrieval. While the plug-in's own update holds the list, the
  // message passes with the through lines and without the End log line.
  if (!flags.retrievalInProgress && !TakeRetrievalSnapshot()) return Lines(std::string(rh::kThrough));
  return EndCheck(CheckMessage(message, services));
}

}  // namespace sparrel
