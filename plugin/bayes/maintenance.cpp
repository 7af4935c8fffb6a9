#include "plugin/bayes/maintenance.hpp"

#include <exception>
#include <stdexcept>
#include <string_view>

#include "platform/files.hpp"
#include "platform/message_pump.hpp"
#include "platform/profile.hpp"
#include "plugin/bayes/classifier_state.hpp"
#include "plugin/bayes/learning.hpp"
#include "plugin/bayes/token_maintenance.hpp"
#include "plugin/core/log.hpp"
#include "plugin/core/process_state.hpp"
#include "plugin/core/settings_store.hpp"
#include "plugin/core/text.hpp"
#include "sparrel/messages.hpp"

namespace sparrel {
namespace {

// What tells the two databases apart: the list, its counter and keys, its
// files and the words of its messages.
struct Database {
  TD2WordList& db;
  long long& counter;
  const char* counterKey;
  const char* backupKey;
  const char* file;
  const char* backupFile;
  const char* countLog;  // " [TokenReSize]SpamTokenCount "
  void (*showCounters)(bool entriesMinusOne);
  std::string_view initQuestion, initTitle, initDone;
  std::string_view compactQuestion, compactTitle, compactDone;
  std::string_view backupQuestion, backupTitle, backupDone, backupFailed;
  std::string_view restoreQuestion, restoreTitle, restoreDone, noBackup, backupDamaged;

  std::string Path() const { return State().pluginFolder + file; }
  std::string BackupPath() const { return State().pluginFolder + backupFile; }
};

Database Describe(TokenDatabase which) {
  auto& c = Classifier();
  auto& s = State().settings;
  if (which == TokenDatabase::Spam)
    return {c.spamTokenDb, s.spamMailCount, "SpamMailCount", "SpamMailCountBak", kSpamDbFile, kSpamBackupFile,
            " [TokenReSize]SpamTokenCount ", &ShowSpamCounters,
            msg::kMaintSpamInitQuestion, msg::kMaintSpamInitTitle, msg::kMaintSpamInitDone,
            msg::kMaintSpamCompactQuestion, msg::kMaintSpamCompactTitle, msg::kMaintSpamCompactDone,
            msg::kMaintSpamBackupQuestion, msg::kMaintSpamBackupTitle, msg::kMaintSpamBackupDone,
            msg::kMaintSpamBackupFailed, msg::kMaintSpamRestoreQuestion, msg::kMaintSpamRestoreTitle,
            msg::kMaintSpamRestoreDone, msg::kMaintSpamNoBackup, msg::kMaintSpamBackupDamaged};
  return {c.cleanTokenDb, s.whiteMailCount, "WhiteMailCount", "WhiteMailCountBak", kCleanDbFile, kCleanBackupFile,
          " [TokenReSize]WhiteTokenCount ", &ShowCleanCounters,
          msg::kMaintCleanInitQuestion, msg::kMaintCleanInitTitle, msg::kMaintCleanInitDone,
          msg::kMaintCleanCompactQuestion, msg::kMaintCleanCompactTitle, msg::kMaintCleanCompactDone,
          msg::kMaintCleanBackupQuestion, msg::kMaintCleanBackupTitle, msg::kMaintCleanBackupDone,
          msg::kMaintCleanBackupFailed, msg::kMaintCleanRestoreQuestion, msg::kMaintCleanRestoreTitle,
          msg::kMaintCleanRestoreDone, msg::kMaintCleanNoBackup, msg::kMaintCleanBackupDamaged};
}

std::string Text(std::string_view text) { return std::string(text); }

// A failure that ends the operation with an error box.
class MaintenanceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

void WriteFileOrFail(const std::string& path, const std::string& data) {
  if (!platform::WriteFileAtomic(path, data)) throw MaintenanceError("Cannot create file \"" + path + "\"");
}

void WriteSetKey(const char* key, const std::string& value) {
  if (!platform::WriteProfileValue(SettingsPath(), "Set", key, value))
    throw MaintenanceError("Cannot write \"" + SettingsPath() + "\" [Set] " + key);
}

void WriteCounterKey(const char* key, long long value) {
  WriteSetKey(key, std::to_string(static_cast<std::int32_t>(value)));
}

// The end of an operation that changed a database or its backup: the
// counters, then the done message.
void Done(MaintenanceView& view, const Database& d, bool entriesMinusOne, std::string_view text) {
  d.showCounters(entriesMinusOne);
  view.ShowCounters();
  view.Inform(Text(text));
}

// Asks; on "Yes" runs the operation, and what it could not do goes to the
// error box and the log.
template <typename Work>
void AskThenRun(MaintenanceView& view, std::string_view question, std::string_view title, Work&& work) {
  if (!view.Ask(Text(question), Text(title))) return;
  try {
    work();
  } catch (const std::exception& e) {
    Log(std::string(" [DbMaintenance]Error! ") + e.what());
    view.ShowError(e.what());
  }
}

// The database buttons stay disabled while a long operation runs and come
// back on every way out.
class ButtonsDisabled {
 public:
  explicit ButtonsDisabled(MaintenanceView& view) : view_(view) { view_.SetDatabaseButtonsEnabled(false); }
  ~ButtonsDisabled() { view_.SetDatabaseButtonsEnabled(true); }
  ButtonsDisabled(const ButtonsDisabled&) = delete;
  ButtonsDisabled& operator=(const ButtonsDisabled&) = delete;

 private:
  MaintenanceView& view_;
};

class ProgressShown {
 public:
  ProgressShown(MaintenanceView& view, int maximum) : view_(view) { view_.ShowProgress(maximum); }
  ~ProgressShown() { view_.HideProgress(); }
  ProgressShown(const ProgressShown&) = delete;
  ProgressShown& operator=(const ProgressShown&) = delete;
  // Moves the bar to the index of the last entry handled (its maximum is the
  // last index) and lets the mail client process its messages.
  MaintenanceProgress Callback() {
    return [this](int handled) {
      view_.SetProgress(handled - 1);
      platform::PumpMessages();
    };
  }

 private:
  MaintenanceView& view_;
};

// CommandRunning keeps the learning commands and the incoming filter away
// from a database while a long operation walks it and pumps messages. The
// flag goes back to what it was, so an operation started from within a
// running command leaves that command's flag set.
class CommandRunningSet {
 public:
  CommandRunningSet() : before_(State().flags.commandRunning) { State().flags.commandRunning = true; }
  ~CommandRunningSet() { State().flags.commandRunning = before_; }
  CommandRunningSet(const CommandRunningSet&) = delete;
  CommandRunningSet& operator=(const CommandRunningSet&) = delete;

 private:
  bool before_;
};

std::string DesktopFolder() { return platform::SpecialFolderPath(platform::SpecialFolder::Desktop); }

}  // namespace

void InitializeDatabase(TokenDatabase which, MaintenanceView& view) {
  const Database d = Describe(which);
  AskThenRun(view, d.initQuestion, d.initTitle, [&] {
    // The file goes first: a database file that cannot be deleted would come
    // back at the next start, so nothing else may change then.
    if (!platform::PathAbsent(d.Path()) && !platform::RemoveFile(d.Path()))
      throw MaintenanceError("Cannot delete file \"" + d.Path() + "\"");
    d.counter = 0;
    d.db.Clear();
    WriteCounterKey(d.counterKey, 0);
    Done(view, d, false, d.initDone);
  });
}

void CompactDatabase(TokenDatabase which, MaintenanceView& view) {
  const Database d = Describe(which);
  AskThenRun(view, d.compactQuestion, d.compactTitle, [&] {
    const int before = d.db.GetCount();
    Log(" [TokenReSize]Start");
    std::string kept;
    {
      ButtonsDisabled disabled(view);
      CommandRunningSet running;
      const DateSpan span = DateSpanOf(d.db);
      Log(" [TokenReSize]MaxDate " + std::to_string(span.newest));
      Log(" [TokenReSize]MidDate " + std::to_string(span.middle));
      Log(" [TokenReSize]MinDate " + std::to_string(span.oldest));
      Log(d.countLog + std::to_string(before));
      if (before == 0) {
        BayesMessageBeep();
        view.Inform(Text(msg::kMaintNoResizeNeeded));
        return;
      }
      {
        ProgressShown progress(view, before - 1);
        kept = EntriesFrom(d.db, span.middle, progress.Callback());
      }
      const int after = static_cast<int>(kept.size() / kEntryBytes);
      const long long counter = ScaledMailCount(d.counter, before, after);
      Log(" [TokenReSize]ReSize " + std::to_string(counter));
      // The database file first, then memory and the count that describes it.
      WriteFileOrFail(d.Path(), kept);
      d.db.LoadFromBytes(kept, d.Path());
      d.counter = counter;
      WriteCounterKey(d.counterKey, counter);
      d.showCounters(true);
      view.ShowCounters();
    }
    view.Inform(Text(d.compactDone));
  });
}

void BackUpDatabase(TokenDatabase which, MaintenanceView& view) {
  const Database d = Describe(which);
  AskThenRun(view, d.backupQuestion, d.backupTitle, [&] {
    // The backup takes the file as last saved. The old backup is replaced
    // only by a complete new one, and the backup count only with it.
    const auto data = platform::ReadFile(d.Path());
    if (!data || !platform::WriteFileAtomic(d.BackupPath(), *data)) {
      Log(" [DbMaintenance]Backup failed: " + d.BackupPath());
      view.Inform(Text(d.backupFailed));
      return;
    }
    WriteSetKey(d.backupKey, platform::ReadProfileValue(SettingsPath(), "Set", d.counterKey, "0"));
    Done(view, d, false, d.backupDone);
  });
}

void RestoreDatabase(TokenDatabase which, MaintenanceView& view) {
  const Database d = Describe(which);
  AskThenRun(view, d.restoreQuestion, d.restoreTitle, [&] {
    if (!platform::FileExists(d.BackupPath())) {
      view.Inform(Text(d.noBackup));
      return;
    }
    const auto data = platform::ReadFile(d.BackupPath());
    if (!data) throw MaintenanceError("Cannot open file \"" + d.BackupPath() + "\"");
    // Everything is checked before anything is written: a damaged backup or
    // count must not replace a database that loads.
    TD2WordList restored;
    try {
      restored.LoadFromBytes(*data, d.BackupPath());
    } catch (const std::exception&) {
      view.Inform(Text(d.backupDamaged));
      return;
    }
    const std::string countText = platform::ReadProfileValue(SettingsPath(), "Set", d.backupKey, "0");
    const std::int32_t count = ToInt32(countText);  // ConversionError: shown, nothing changed
    WriteFileOrFail(d.Path(), *data);
    d.db.LoadFromBytes(*data, d.Path());
    d.counter = count;
    WriteCounterKey(d.counterKey, count);
    Done(view, d, false, d.restoreDone);
  });
}

void ImportSpamDatabase(MaintenanceView& view) {
  AskThenRun(view, msg::kMaintImportQuestion, msg::kMaintImportTitle, [&] {
    Log(" [TokenImport] Start");
    const auto path = view.ChooseOpenFile(Text(msg::kMaintImportTitle), Text(msg::kMaintImportFilter), DesktopFolder());
    if (!path) return;
    Log(" [TokenImport]ImportFile " + *path);
    if (!platform::FileExists(*path)) {
      view.Inform(Text(msg::kMaintNoFile));
      return;
    }
    // Read in full (and bounded) before anything changes.
    ExchangeFileRead file = ReadExchangeFile(*path);
    if (file.status == ExchangeFileRead::Status::NotReadable) throw MaintenanceError(file.error);
    if (file.status == ExchangeFileRead::Status::Damaged) {
      view.Inform(Text(msg::kMaintDamagedFile));
      return;
    }
    const Database d = Describe(TokenDatabase::Spam);
    const int entries = static_cast<int>(file.entries.size() / kEntryBytes);
    ImportChanges changes;
    {
      ButtonsDisabled disabled(view);
      if (!platform::FileExists(d.Path())) Log(" [TokenImport]Not Found " + d.Path());
      {
        ProgressShown progress(view, std::max(entries - 1, 0));
        Log(" [TokenImport]Data Add");
        CommandRunningSet running;
        changes = MergeExchangeEntries(d.db, file.entries, progress.Callback());
      }
      // The database file first: when it cannot be written, memory goes back
      // to what the file still holds and the count stays.
      try {
        d.db.SaveToFile(d.Path());
      } catch (...) {
        UndoImport(d.db, changes);
        throw;
      }
      d.counter += entries / 10;
      WriteCounterKey(d.counterKey, d.counter);
      Log(" [TokenImport]Total Token is " + std::to_string(d.counter));
      Log(" [TokenImport]Save " + d.Path());
      ShowSpamCounters();
      view.ShowCounters();
    }
    Log(" [TokenImport] End... ");
    view.Inform(Text(msg::kMaintImportDone));
    if (changes.leftOut > 0) {
      Log(" [TokenImport]Database Full, Left Out " + std::to_string(changes.leftOut));
      view.Inform(Text(msg::kMaintImportFull));
    }
  });
}

void ExportSpamDatabase(MaintenanceView& view) {
  AskThenRun(view, msg::kMaintExportQuestion, msg::kMaintExportTitle, [&] {
    const auto target = view.ChooseSaveFile(Text(msg::kMaintExportTitle), Text(msg::kMaintExportFilter), ".std",
                                            DesktopFolder());
    if (!target) return;
    const std::string database = State().pluginFolder + kSpamDbFile;
    if (!platform::FileExists(database)) {
      view.Inform(Text(msg::kMaintExportNoDatabase));
      return;
    }
    if (State().settings.spamMailCount == 0) {
      view.Inform(Text(msg::kMaintExportNotLearned));
      return;
    }
    const auto data = platform::ReadFile(database);
    if (!data) throw MaintenanceError("Cannot open file \"" + database + "\"");
    const auto compressed = ExchangeFileOf(*data);
    // The target is replaced only by a complete exchange file.
    if (!compressed || !platform::WriteFileAtomic(*target, *compressed)) {
      Log(" [DbMaintenance]Export failed: " + *target);
      view.ShowError(Text(msg::kMaintExportFailed) + "\r\n" + *target);
      return;
    }
    view.Inform(Text(msg::kMaintExportDone));
  });
}

}  // namespace sparrel
