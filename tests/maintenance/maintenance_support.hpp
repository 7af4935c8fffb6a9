// A recording settings dialog for the maintenance operations, and the small
// databases and files the tests build.
#pragma once
#include <deque>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/files.hpp"
#include "platform/profile.hpp"
#include "plugin/bayes/classifier_state.hpp"
#include "plugin/bayes/maintenance.hpp"
#include "plugin/bayes/token_db.hpp"
#include "plugin/core/process_state.hpp"
#include "tests/support/plugin_environment.hpp"

namespace sparrel::test {

// Stands in for the settings dialog during maintenance operations. Each call is recorded for the
// test to inspect, and questions and file dialogs are answered from fields the test sets
// beforehand.
class FakeMaintenanceView final : public MaintenanceView {
 public:
  struct Question {
    std::string text, title;
  };
  std::deque<bool> answers;  // taken in order; "Yes" when empty
  std::vector<Question> questions;
  std::vector<std::string> informed, errors;
  std::vector<bool> buttonStates;  // every SetDatabaseButtonsEnabled, in order
  // These hold the latest state, while the vectors keep the history.
  bool buttonsEnabled = true, progressVisible = false;
  // A progressMaximum of -1 means ShowProgress was never called, and countersShown counts
  // ShowCounters calls.
  int progressMaximum = -1, countersShown = 0;
  std::vector<int> progress;
  std::function<void(int)> onProgress;  // runs inside SetProgress
  // These are returned unchanged by the two file dialogs, and both are empty unless a test sets
  // them.
  std::optional<std::string> openAnswer, saveAnswer;
  std::vector<std::string> openDialog, saveDialog;  // title, filter, [extension,] folder of the last one

  bool Ask(const std::string& question, const std::string& title) override {
    // The question is recorded before it is answered, so even default "Yes" answers are visible to
    // the test.
    questions.push_back({question, title});
    if (answers.empty()) return true;
    const bool a = answers.front();
    answers.pop_front();
    return a;
  }
  void Inform(const std::string& text) override { informed.push_back(text); }
  void ShowError(const std::string& text) override { errors.push_back(text); }
  void SetDatabaseButtonsEnabled(bool enabled) override {
    buttonsEnabled = enabled;
    buttonStates.push_back(enabled);
  }
  void ShowProgress(int maximum) override {
    progressVisible = true;
    progressMaximum = maximum;
  }
  void SetProgress(int position) override {
    // The position is recorded before the callback runs, so a callback that never returns, as the
    // crash test's kill point does, still leaves it recorded.
    progress.push_back(position);
    if (onProgress) onProgress(position);
  }
  void HideProgress() override { progressVisible = false; }
  void ShowCounters() override { ++countersShown; }
  std::optional<std::string> ChooseOpenFile(const std::string& title, const std::string& filter,
                                            const std::string& folder) override {
    // Each call overwrites the previous record: three items here, four for the save dialog with
    // its default extension.
    openDialog = {title, filter, folder};
    return openAnswer;
  }
  std::optional<std::string> ChooseSaveFile(const std::string& title, const std::string& filter,
                                            const std::string& defaultExt, const std::string& folder) override {
    saveDialog = {title, filter, defaultExt, folder};
    return saveAnswer;
  }
};

// One database entry as the tests compare it: the word, its count and the date it was last
// learned.
struct Word {
  std::string word;
  std::uint16_t count;
  std::int32_t date;
};

// A database file's contents.
inline std::string DatabaseBytes(const std::vector<Word>& words) {
  // Entries are concatenated as raw fixed-size records of kEntryBytes each, with no header, in the
  // order given.
  std::string bytes;
  for (const auto& w : words) {
    TWordEntry e;
    e.length = static_cast<std::uint8_t>(w.word.size());
    // At most kWordBytes bytes of the word are copied, and its length is kept in a single byte.
    w.word.copy(e.word, kWordBytes);
    e.count = w.count;
    e.lastLearned = w.date;
    bytes.append(reinterpret_cast<const char*>(&e), kEntryBytes);
  }
  return bytes;
}

// Lets gtest print a Word in failure messages as word/count/date.
inline void PrintTo(const Word& w, std::ostream* os) { *os << w.word << "/" << w.count << "/" << w.date; }

// Reads the entries by index, in the database's own order.
inline std::vector<Word> WordsOf(const TD2WordList& db) {
  std::vector<Word> words;
  for (int i = 0; i < db.GetCount(); ++i) {
    const TWordEntry e = db.Get(i);
    words.push_back({std::string(e.Word()), e.count, e.lastLearned});
  }
  return words;
}

// Allows EXPECT_EQ on whole vectors of words.
inline bool operator==(const Word& a, const Word& b) {
  return a.word == b.word && a.count == b.count && a.date == b.date;
}

inline std::vector<Word> WordsOfFile(const std::string& path) {
  TD2WordList db;
  // Anything LoadFromFile throws passes straight to the caller.
  db.LoadFromFile(path);
  return WordsOf(db);
}

inline std::string Ini(const PluginEnvironment& env, const char* key) {
  // Reads a key of the [Set] section of the plug-in folder's Sparrel.ini, giving an empty string
  // when the key is absent.
  return platform::ReadProfileValue(env.PluginFolder() + "Sparrel.ini", "Set", key, "");
}

inline void SetIni(const PluginEnvironment& env, const char* key, const std::string& value) {
  // Writes into the same [Set] section that Ini reads from.
  platform::WriteProfileValue(env.PluginFolder() + "Sparrel.ini", "Set", key, value);
}

}  // namespace sparrel::test
