// The process-wide objects of the Bayesian classifier (Parts 2.1 to 2.4),
// owned in one place. The integrator calls CreateClassifier at start-up
// (start-up step 4), LoadTokenDatabasesAtStart (step 16) and
// LoadStopWordsAtStart (step 17), and FreeClassifier at exit (step 6).
#pragma once
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "plugin/bayes/stop_words.hpp"
#include "plugin/bayes/token_db.hpp"

namespace sparrel {

// One entry of SignificantTokens.
struct SignificantToken {
  float probability = 0.0f;
  std::string word;
};
inline constexpr std::size_t kSignificantTokens = 20;

// The texts the settings dialog shows for the counters
// (labels Label17/Label22, Label19/Label23, Label18/Label24, Label20/Label25).
struct CounterLabels {
  std::string spamMails, spamTokens, cleanMails, cleanTokens;
};

// Calls into modules that are not part of the classifier. The integrator sets
// them; each default does the least the call needs.
struct ClassifierHooks {
  // The dialog's list-refresh button Button2 ("今すぐ更新") is enabled.
  std::function<bool()> listRefreshEnabled = [] { return true; };
  // BlockListLock is held by someone.
  std::function<bool()> blockListLockHeld = [] { return false; };
  // The counter labels changed (the dialog copies CounterLabels).
  std::function<void(const CounterLabels&)> countersChanged = [](const CounterLabels&) {};
  // CmdAutoLearn: the current message's sending IPs to the IP white list,
  // without asking (white-list module).
  std::function<void()> addSendingIpsToWhiteList = [] {};
  // CmdAutoLearn: the current message's From address to the mail white list,
  // without asking (white-list module).
  std::function<void()> addFromToMailWhiteList = [] {};
  // AddReportCount(row, n) of the statistics module.
  std::function<void(int row, int n)> addReportCount = [](int, int) {};
};

struct ClassifierState {
  TD2WordList spamTokenDb, cleanTokenDb;
  StopWordList stopWords;
  std::vector<std::string> mailTokenList;  // accepted tokens of the last analysis
  bool japaneseMailFlag = false;
  std::array<SignificantToken, kSignificantTokens> significantTokens{};
  CounterLabels labels;
};

// The classifier objects; created on first use or by CreateClassifier.
ClassifierState& Classifier();
ClassifierHooks& Hooks();
void CreateClassifier();
void FreeClassifier();

// At start-up: loads "Sparrel.spm" and "Sparrel.cln" from the plug-in
// folder when they exist, shows the counters and logs
// " [Start]Spamdb  Read OK (Token N)" / " [Start]Whitedb Read OK (Token N)".
// Load errors (a damaged file) go to the caller.
void LoadTokenDatabasesAtStart();
// Step 17 (first half): the "STO" resource into StopWordList, " [Start]RES 1 Read OK".
void LoadStopWordsAtStart();

// The counter display refreshed with "entries - 1" (after start-up, learning,
// unlearning, compaction, import) or the entry count itself (after
// initialising, backing up, restoring).
void ShowSpamCounters(bool entriesMinusOne = true);
void ShowCleanCounters(bool entriesMinusOne = true);

// Save operations.
void SaveSpamTokenDb();
void SaveCleanTokenDb();
void SaveMailCounts();

// File names in the plug-in folder.
inline constexpr const char* kSpamDbFile = "Sparrel.spm";
inline constexpr const char* kCleanDbFile = "Sparrel.cln";

}  // namespace sparrel
