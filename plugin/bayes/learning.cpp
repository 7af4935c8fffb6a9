#include "plugin/bayes/learning.hpp"

#include <optional>

#include "platform/files.hpp"
#include "platform/message_pump.hpp"
#include "platform/services.hpp"
#include "plugin/bayes/bayes_check.hpp"
#include "plugin/bayes/classifier_state.hpp"
#include "plugin/bayes/learning_marks.hpp"
#include "plugin/bayes/tokenizer.hpp"
#include "plugin/core/block_list_lock.hpp"
#include "plugin/core/log.hpp"
#include "plugin/core/process_state.hpp"
#include "plugin/core/text.hpp"
#include "plugin/host/kestrix_api.hpp"
#include "sparrel/messages.hpp"

namespace sparrel {
namespace {

std::string DbPath(bool spam) { return State().pluginFolder + (spam ? kSpamDbFile : kCleanDbFile); }
TD2WordList& Db(bool spam) { return spam ? Classifier().spamTokenDb : Classifier().cleanTokenDb; }
bool HasRoom(const TD2WordList& db) { return db.GetCount() > 0 && db.GetCount() <= kTokenDbFull; }

// The current mail's source; nothing when no mail is current (an empty
// mail has an empty source, which is something).
std::optional<std::string> CurrentSource() { return Api().Source(""); }

void SetHeader(const char* field, const char* value) { Api().KXA_SetSpecifiedHeader(field, value); }

std::string Header(const char* field) { return Trim(Api().SpecifiedHeader(field, 1024)); }

void Status(std::string_view text) { Api().SetMessageText(std::string(text)); }

std::string LimitMessage() { return std::to_string(kTokenDbFull) + std::string(msg::kBayesDbLimit); }

// The learned-entry rule: a new word gets count 1; a known word count + 1
// unless it is already 65534; the date of the run in both cases.
void LearnWord(TD2WordList& db, std::string_view token, std::int32_t date, int& lastFound, bool& added) {
  int index = 0;
  if (db.Find(token, index)) {
    lastFound = index;
    const std::uint16_t count = db.Data()[index].count;
    db.Update(index, token, date, count < kMaxTokenCount ? static_cast<std::uint16_t>(count + 1) : count);
    added = false;
  } else {
    db.Add(token, 1, date);
    added = true;
  }
}

// Takes one learning of the word back: the count falls by one and the entry
// goes only when nothing is left, so words that other mails taught keep
// their counts. The last-learned date stays: this is no learning.
void UnlearnWord(TD2WordList& db, std::string_view token, bool spam, bool verbose) {
  int index = 0;
  if (!db.Find(token, index)) return;
  const TWordEntry entry = db.Get(index);
  if (entry.count > 1) {
    db.Update(index, token, entry.lastLearned, static_cast<std::uint16_t>(entry.count - 1));
    return;
  }
  db.Delete(index);
  if (verbose)
    Trace(std::string(spam ? " [db Del]SpamToken Delete [" : " [db Del]WhiteToken Delete [") + std::to_string(index) +
          "]" + std::string(token));
}

void LowerMailCount(long long& count) {
  if (count > 0) --count;
}

LearningMarks CurrentMarks() {
  return {Header("X-Sparrel-Learn"), Header("X-Sparrel-Result"), Header("X-Sparrel-Comment")};
}

// Writes only the fields that changed: an unchanged field is not added to a
// mail that never had it.
void WriteMarks(const LearningMarks& before, const LearningMarks& after) {
  if (after.learn != before.learn) SetHeader("X-Sparrel-Learn", after.learn.c_str());
  if (after.result != before.result) SetHeader("X-Sparrel-Result", after.result.c_str());
  if (after.comment != before.comment) SetHeader("X-Sparrel-Comment", after.comment.c_str());
}

// Analyses and splits; the candidates (short ones removed) or nothing when the
// message has no line. "NO" (empty source) is split and counted like any
// text but yields no candidate.
struct Candidates {
  std::vector<std::string> lines;
  bool excluded = false, empty = false;
};

Candidates AnalyseAndSplit(const std::string& source, const char* tag) {
  Candidates c;
  const std::string analysed = AnalyseMessageText(source);
  if (Trim(analysed) == "JP") {
    c.excluded = true;
    return c;
  }
  if (analysed.empty()) {
    c.empty = true;
    return c;
  }
  const bool japanese = Classifier().japaneseMailFlag;
  if (japanese) Log(std::string(tag) + "Japanese Mail...");
  c.lines = CandidateLines(SplitIntoTokens(analysed, japanese));
  Log(std::string(tag) + "Source Count " + std::to_string(c.lines.size()));
  if (analysed == "NO") c.lines.clear();  // the empty source's marker is never a token
  RemoveShortCandidates(c.lines);
  return c;
}

}  // namespace

void ShowBayesMessage(const std::string& text) {
  platform::ui().ShowMessageBox(text, std::string(msg::kBayesCaption), platform::Icon::None, platform::Buttons::Ok);
}

void BayesMessageBeep() { platform::ui().Beep(platform::Sound::Default); }

int RegisterTokens(bool learn, const std::string& sourceIn, bool asSpam, bool interactive) {
  auto& c = Classifier();
  auto& settings = State().settings;
  const std::optional<std::string> current = sourceIn.empty() ? CurrentSource() : std::nullopt;
  const std::string source = sourceIn.empty() ? current.value_or("") : sourceIn;
  Log(" [db Reg]Start!");
  if (!learn) c.mailTokenList.clear();
  // Without a mail there is nothing to learn, and nothing may be counted.
  if (sourceIn.empty() && !current) {
    Log(" [db Reg]Exit... No Mail");
    return 0;
  }
  TD2WordList& db = Db(asSpam);
  if (learn && interactive && platform::FileExists(DbPath(asSpam))) db.LoadFromFile(DbPath(asSpam));

  const std::string analysed = AnalyseMessageText(source);
  if (Trim(analysed) == "JP") {
    Log(" [db Reg]Exit... JP");
    return kJapaneseExcluded;
  }
  if (analysed.empty()) {  // a text without lines
    Log(" [db Reg]Exit... Count=0");
    return 0;
  }
  const bool japanese = c.japaneseMailFlag;
  if (japanese) Log(" [db Reg]Japanese Mail...");
  const std::string split = SplitIntoTokens(analysed, japanese);
  std::vector<std::string_view> candidates = CandidateViews(split);
  Log(" [db Reg]Source Count " + std::to_string(candidates.size()));
  if (analysed == "NO") candidates.clear();  // the empty source's marker is never a token
  RemoveShortCandidates(candidates);
  const std::int32_t date = DosDateTimeNow();
  const bool verbose = settings.verboseTrace;
  if (verbose) {
    std::string all;
    for (auto c : candidates) (all += c) += "\r\n";
    Trace(" [db Reg]\r\n" + all);
  }

  int counter = 1, lastFound = 0;
  bool refused = false;  // a token met a full database in this run
  ForEachAcceptedToken(candidates, &c.stopWords, settings.bayes.tokenMaxNum,
                       [&](std::size_t line, std::string_view token) {
                         ++counter;
                         if (!learn) {
                           c.mailTokenList.emplace_back(token);
                           if (verbose) Trace(" [db Reg]Token[" + std::to_string(line) + "] " + std::string(token));
                           return;
                         }
                         if (db.GetCount() >= kTokenDbFull) {
                           settings.bayes.autoStudy = true;
                           refused = true;
                           return;
                         }
                         bool added = false;
                         LearnWord(db, token, date, lastFound, added);
                         if (added && verbose)
                           Trace(std::string(asSpam ? " [db Reg]SpamToken Add [" : " [db Reg]WhiteToken Add [") +
                                 std::to_string(lastFound) + "]" + std::string(token));
                       });
  Log(" [db Reg]Token Count " + std::to_string(counter));

  if (!learn) {
    Log(" [db Reg]Analys");
    Log(" [db Reg]End.");
    return 1;
  }
  // A run that met a full database counts nothing, like a database that is
  // empty or over the limit afterwards.
  const bool counts = HasRoom(db) && !refused;
  if (asSpam) {
    if (counts) {
      ++settings.spamMailCount;
      if (interactive) db.SaveToFile(DbPath(true));
      ShowSpamCounters();
      Log(" [db Reg]SpamToken Reg");
    } else {
      if (interactive) ShowBayesMessage(LimitMessage());
      settings.bayes.autoStudy = true;
    }
  } else {
    if (counts) {
      ++settings.whiteMailCount;
      // Batch and correction learning save once when their work is done, as
      // on the spam side: a save per mail rewrote the whole database each time.
      if (interactive) {
        SaveCleanTokenDb();
        BayesMessageBeep();
        ShowBayesMessage(std::string(msg::kBayesLearnedClean));
      }
      Log(" [db Reg]WhiteToken Reg");
    } else {
      ShowBayesMessage(LimitMessage());
      settings.bayes.autoStudy = true;
    }
  }
  if (interactive) SaveMailCounts();
  Log(" [db Reg]End.");
  return 0;
}

int UnlearnCurrentMail(bool fromSpam, bool showMessage) {
  auto& settings = State().settings;
  const std::optional<std::string> source = CurrentSource();
  if (!source) {
    Log(" [db Del]Exit... No Mail");
    if (showMessage) ShowBayesMessage(std::string(msg::kBayesNoMailSelected));
    return 1;
  }
  // Only a mail that taught this database can take its words back; anything
  // else would lower counts that other mails built up.
  const LearningMarks marks = CurrentMarks();
  const LearnedDatabases learned = LearnedDatabasesOf(marks);
  if (!(fromSpam ? learned.spam : learned.clean)) {
    Log(fromSpam ? " [db Del]Exit... Not Learned As Spam" : " [db Del]Exit... Not Learned As Clean");
    if (showMessage)
      ShowBayesMessage(std::string(fromSpam ? msg::kBayesNotLearnedSpam : msg::kBayesNotLearnedClean));
    return 1;
  }
  TD2WordList& db = Db(fromSpam);
  if (platform::FileExists(DbPath(fromSpam))) db.LoadFromFile(DbPath(fromSpam));
  Candidates c = AnalyseAndSplit(*source, " [db Del]");
  if (c.excluded) return kJapaneseExcluded;
  if (c.empty) {
    Log(" [db Del]Exit... Count=0");
    return 0;
  }
  // The tokens learning took from this mail, each occurrence once: the same
  // stop words and token limit, so exactly what it added is taken back.
  const bool verbose = settings.verboseTrace;
  ForEachAcceptedToken(c.lines, &Classifier().stopWords, settings.bayes.tokenMaxNum,
                       [&](std::size_t, std::string_view token) { UnlearnWord(db, token, fromSpam, verbose); });
  if (fromSpam) {
    LowerMailCount(settings.spamMailCount);
    SaveSpamTokenDb();
  } else {
    LowerMailCount(settings.whiteMailCount);
    SaveCleanTokenDb();
  }
  SaveMailCounts();
  // Marked only once the database and its count are saved, so that the same
  // mail cannot be taken back twice.
  WriteMarks(marks, MarksAfterUnlearning(marks, fromSpam));
  if (showMessage) {
    BayesMessageBeep();
    ShowBayesMessage(std::string(fromSpam ? msg::kBayesUnlearnedSpam : msg::kBayesUnlearnedClean));
  }
  Log(fromSpam ? " [db Del]SpamToken Delete" : " [db Del]WhiteToken Delete");
  return 0;
}

void PutAnalysedTokens(bool asSpam) {
  auto& c = Classifier();
  const std::string tag = asSpam ? " [Spam db Put]" : " [White db Put]";
  if (c.mailTokenList.empty()) {
    Log(tag + "No Data(End.)");
    return;
  }
  Log(tag + "Start");
  const std::int32_t date = DosDateTimeNow();
  TD2WordList& db = Db(asSpam);
  int lastFound = 0;
  bool added = false;
  bool refused = false;  // a token met a full database: the mail is not counted
  for (const auto& token : c.mailTokenList) {
    if (db.GetCount() >= kTokenDbFull) {
      refused = true;
      continue;
    }
    LearnWord(db, token, date, lastFound, added);
  }
  Log(tag + "File Save");
  if (HasRoom(db) && !refused) {
    auto& settings = State().settings;
    if (asSpam) {
      ++settings.spamMailCount;
      db.SaveToFile(DbPath(true));
      ShowSpamCounters();
    } else {
      ++settings.whiteMailCount;
      db.SaveToFile(DbPath(false));
      ShowCleanCounters();
    }
    // The count goes with the database it describes: waiting for the end of
    // the retrieval left the saved database ahead of its count until then.
    SaveMailCounts();
  }
  Log(tag + "End.");
}

BatchStep LearnOneOfBatch(const std::string& source, bool asSpam) {
  const auto& settings = State().settings;
  const long long before = asSpam ? settings.spamMailCount : settings.whiteMailCount;
  const int result = RegisterTokens(true, source, asSpam, false);
  const long long after = asSpam ? settings.spamMailCount : settings.whiteMailCount;
  if (after != before) return BatchStep::Learned;
  if (result == 0 && Db(asSpam).GetCount() >= kTokenDbFull) return BatchStep::Full;
  return BatchStep::Skipped;
}

std::string TokenDbLimitMessage() { return LimitMessage(); }

namespace {

void MarkLearned(const std::vector<std::string>& ids, bool asSpam) {
  for (const auto& id : ids) {
    Api().KXA_SetCurrentMail(id.c_str());
    SetHeader("X-Sparrel-Result", asSpam ? "spam" : "white");
    SetHeader("X-Sparrel-Comment", "Learn");
    platform::PumpMessages();
  }
}

}  // namespace

int LearnSelectedMails(bool asSpam) {
  const std::string tag = asSpam ? " [Spam Token Add]" : " [White Token Add]";
  if (BlockListLockHeld()) {
    Log(tag + "Data Already Locked...");
    return 1;
  }
  const std::vector<std::string> ids = Api().SelectedMails();
  if (ids.empty()) {
    Log(tag + "No Mail...");
    ShowBayesMessage(std::string(msg::kBayesNoMailSelected));
    return 0;
  }
  const std::string n = std::to_string(ids.size());
  // Every mail is learned first and marked only once the database is saved:
  // a failed save (the error reaches the caller) leaves no mail saying it was
  // learned when nothing was. A full database ends the batch, as no later
  // mail could be stored either.
  std::vector<std::string> learned;
  bool full = false;
  for (std::size_t i = 0; i < ids.size() && !full; ++i) {
    Api().KXA_SetCurrentMail(ids[i].c_str());
    platform::PumpMessages();
    Status(std::string(asSpam ? msg::kBayesLearningSpamStatus : msg::kBayesLearningCleanStatus) +
           std::to_string(i + 1) + "/" + n);
    platform::PumpMessages();
    // A mail gone since the selection was read is passed over: its empty
    // source would make the learning read the mail that is still current.
    const std::optional<std::string> source = Api().Source(ids[i]);
    if (!source) continue;
    switch (LearnOneOfBatch(*source, asSpam)) {
      case BatchStep::Learned: learned.push_back(ids[i]); break;
      case BatchStep::Full: full = true; break;
      case BatchStep::Skipped: break;
    }
    platform::PumpMessages();
  }
  // The database first, then the count that describes it.
  if (asSpam)
    SaveSpamTokenDb();
  else
    SaveCleanTokenDb();
  SaveMailCounts();
  MarkLearned(learned, asSpam);
  if (full) {
    // The clean side has shown the limit already, as it always does.
    if (asSpam) ShowBayesMessage(LimitMessage());
    return 0;
  }
  ShowBayesMessage(std::string(msg::kBayesSelectedLearnedHead) + n + std::string(msg::kBayesSelectedLearnedMid) +
                   "\r\n" + std::string(asSpam ? msg::kBayesSelectedLearnedSpam : msg::kBayesSelectedLearnedClean));
  return 0;
}

namespace {
// The busy checks of CmdSpamLearn / CmdWhiteLearn; true when the command may run.
bool LearnCommandMayRun() {
  const auto& flags = State().flags;
  if (BlockListLockHeld()) {
    Log(" [CmdLean]Busy...");
    return false;
  }
  if (flags.retrievalInProgress) {
    Log(" [CmdLean]Busy2...");
    return false;
  }
  if (flags.commandRunning) {
    Log(" [CmdLean]Busy3...");
    return false;
  }
  return State().downloadButtonEnabled;
}

// The single-mail commands learn the current mail; without one they say so
// instead of counting a mail that was never learned.
bool HasCurrentMail() {
  if (!Api().CurrentMail().empty()) return true;
  Log(" [CmdLean]No Mail...");
  ShowBayesMessage(std::string(msg::kBayesNoMailSelected));
  return false;
}
}  // namespace

int CmdSpamLearn() {
  if (!LearnCommandMayRun() || !HasCurrentMail()) return 1;
  if (RegisterTokens(true, "", true, true) == kJapaneseExcluded) {
    ShowBayesMessage(std::string(msg::kJapaneseMailExcluded));
    return 1;
  }
  SetHeader("X-Sparrel-Learn", "spam");
  SetHeader("X-Sparrel-Comment", "MANUAL-LERAN");
  SetHeader("X-Sparrel-Result", "spam");
  SaveSpamTokenDb();
  SaveMailCounts();
  BayesCheck(std::string(msg::kBayesSpamLearnedPrefix));
  return 0;
}

int CmdWhiteLearn() {
  if (!LearnCommandMayRun() || !HasCurrentMail()) return 1;
  if (RegisterTokens(true, "", false, true) == kJapaneseExcluded) {
    ShowBayesMessage(std::string(msg::kJapaneseMailExcluded));
    return 1;
  }
  SetHeader("X-Sparrel-Learn", "clean");
  SetHeader("X-Sparrel-Comment", "MANUAL-LERAN");
  SetHeader("X-Sparrel-Result", "none");
  SaveCleanTokenDb();
  SaveMailCounts();
  return 0;
}

int CmdAutoLearn(const AutoLearnSteps& steps) {
  // An empty header text is no header either: there is nothing to read back.
  if (Api().Header("").value_or("").empty()) {
    Log(" [AutoLearn]No Header...");
    ShowBayesMessage(std::string(msg::kBayesAutoNoHeader));
    return 1;
  }
  Log(" [AutoLearn]Start!");
  const std::string learned = Header("X-Sparrel-Learn");
  if (!learned.empty() && learned != "spam") {
    Log(" [AutoLearn]NoLearn...");
    ShowBayesMessage(std::string(msg::kBayesAutoAlreadyDone));
    return 1;
  }
  const bool bayesOn = State().settings.BayesOn();
  if (!Header("X-Sparrel-BLIP").empty()) {
    steps.addSendingIpsToWhiteList();
    if (bayesOn) UnlearnCurrentMail(true, false);
    SetHeader("X-Sparrel-Learn", "clean");
    SetHeader("X-Sparrel-Result", "white");
    Log(" [AutoLearn]IPBL del,Bayes del");
    steps.addReportCount(5, 1);
    steps.addFromToMailWhiteList();
    ShowBayesMessage(std::string(msg::kBayesAutoIpblDone));
    return 0;
  }
  if (!Header("X-Sparrel-BayesResult").empty() && bayesOn) {
    UnlearnCurrentMail(true, false);
    RegisterTokens(true, "", false, false);
    SaveCleanTokenDb();
    SaveMailCounts();  // the raised WhiteMailCount goes with the database
    SetHeader("X-Sparrel-Learn", "clean");
    SetHeader("X-Sparrel-Result", "white");
    Log(" [AutoLearn]Bayes del");
    steps.addReportCount(5, 1);
    steps.addFromToMailWhiteList();
    ShowBayesMessage(std::string(msg::kBayesAutoBayesDone));
    return 0;
  }
  ShowBayesMessage(std::string(msg::kBayesAutoNothing));
  return 0;
}

}  // namespace sparrel
