// The process-wide objects of the Bayesian classifier: the token databases,
// the stop words and the tokens of the last analysed mail. The plug-in's
// context owns them (a process object, plugin/core/process_object.hpp); the
// start-up loads them with LoadTokenDatabasesAtStart and LoadStopWordsAtStart.
#pragma once
#include <array>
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
// (labels Label17/Label22, Label19/Label23, Label18/Label24, Label20/Label25);
// the dialog reads them from here.
struct CounterLabels {
  std::string spamMails, spamTokens, cleanMails, cleanTokens;
};

struct ClassifierState {
  TD2WordList spamTokenDb, cleanTokenDb;
  StopWordList stopWords;
  std::vector<std::string> mailTokenList;  // accepted tokens of the last analysis
  bool japaneseMailFlag = false;
  std::array<SignificantToken, kSignificantTokens> significantTokens{};
  CounterLabels labels;
};

ClassifierState& Classifier();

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
