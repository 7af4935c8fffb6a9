/*
 * Loads, saves and displays the classifier's data. The token databases are read from and written
 * to the plug-in folder, and each load or save refreshes the counter label texts held in
 * ClassifierState. The two mail counts are written to the settings file. Classifier() hands out
 * the context-owned state.
 */
#include "plugin/bayes/classifier_state.hpp"

#include "platform/files.hpp"
#include "platform/profile.hpp"
#include "plugin/core/log.hpp"
#include "plugin/core/process_object.hpp"
#include "plugin/core/process_state.hpp"
#include "plugin/core/settings_store.hpp"
#include "sparrel/messages.hpp"

namespace sparrel {
ClassifierState& Classifier() { return ProcessObject<ClassifierState>::Current(); }

void ShowSpamCounters(bool entriesMinusOne) {
  auto& c = Classifier();
  // With entriesMinusOne and 101 entries, the token label ends in 100; without it, in 101. The
  // mail count comes from the settings record.
  const int n = c.spamTokenDb.GetCount() - (entriesMinusOne ? 1 : 0);
  c.labels.spamMails = std::string(msg::kBayesLabelSpamMails) + std::to_string(State().settings.spamMailCount);
  c.labels.spamTokens = std::string(msg::kBayesLabelSpamTokens) + std::to_string(n);
}

void ShowCleanCounters(bool entriesMinusOne) {
  auto& c = Classifier();
  const int n = c.cleanTokenDb.GetCount() - (entriesMinusOne ? 1 : 0);
  c.labels.cleanMails = std::string(msg::kBayesLabelCleanMails) + std::to_string(State().settings.whiteMailCount);
  c.labels.cleanTokens = std::string(msg::kBayesLabelCleanTokens) + std::to_string(n);
}

void LoadTokenDatabasesAtStart() {
  auto& c = Classifier();
  const std::string folder = State().pluginFolder;
  // A missing file is skipped silently, leaving that database as it was; the log counts tokens as
  // entries minus one, like the label.
  if (platform::FileExists(folder + kSpamDbFile)) {
    c.spamTokenDb.LoadFromFile(folder + kSpamDbFile);
    ShowSpamCounters();
    Log(" [Start]Spamdb  Read OK (Token " + std::to_string(c.spamTokenDb.GetCount() - 1) + ")");
  }
  if (platform::FileExists(folder + kCleanDbFile)) {
    c.cleanTokenDb.LoadFromFile(folder + kCleanDbFile);
    ShowCleanCounters();
    Log(" [Start]Whitedb Read OK (Token " + std::to_string(c.cleanTokenDb.GetCount() - 1) + ")");
  }
}

void LoadStopWordsAtStart() {
  Classifier().stopWords.LoadFromText(msg::kSTO);
  Log(" [Start]RES 1 Read OK");
}

void SaveSpamTokenDb() {
  Classifier().spamTokenDb.SaveToFile(State().pluginFolder + kSpamDbFile);
  ShowSpamCounters();
  Log(" [Spam TokenSave]Saved");
}

void SaveCleanTokenDb() {
  Classifier().cleanTokenDb.SaveToFile(State().pluginFolder + kCleanDbFile);
  ShowCleanCounters();
  Log(" [White TokenSave]Saved");
}

void SaveMailCounts() {
  const auto& s = State().settings;
  // Each count is formatted from its 32-bit signed value.
  const std::string ini = SettingsPath();
  // Both counts in one write, so the two never disagree after an interruption.
  platform::WriteProfileValues(ini, {{"Set", "SpamMailCount", std::to_string(static_cast<std::int32_t>(s.spamMailCount))},
                                     {"Set", "WhiteMailCount", std::to_string(static_cast<std::int32_t>(s.whiteMailCount))}});
  Log(" [TotalMailSave]Saved");
}

}  // namespace sparrel
