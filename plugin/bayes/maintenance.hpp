// The maintenance of the two token databases behind the settings dialog's
// tab "データベースの調整": initialise, compact, back up and restore each
// database, import and export the spam database through an exchange file.
// The dialog calls one operation per button and gives it a MaintenanceView.
//
// Every operation asks first and does nothing on "No". What it changes is
// written file first (through the durable write, so a kill at any moment
// leaves a loadable database), then memory; a failure is shown and leaves
// the database as it was. The operations never throw.
#pragma once
#include <optional>
#include <string>

namespace sparrel {

enum class TokenDatabase { Spam, Clean };

// What the dialog gives the operations.
class MaintenanceView {
 public:
  virtual ~MaintenanceView() = default;
  // Yes/no box with the question icon; true for "Yes".
  virtual bool Ask(const std::string& question, const std::string& title) = 0;
  // Done messages and refusals.
  virtual void Inform(const std::string& text) = 0;
  // An error (a file that cannot be read or written, a compression error): the error box.
  virtual void ShowError(const std::string& text) = 0;
  // The ten database buttons.
  virtual void SetDatabaseButtonsEnabled(bool enabled) = 0;
  // ProgressBar1.
  virtual void ShowProgress(int maximum) = 0;
  virtual void SetProgress(int position) = 0;
  virtual void HideProgress() = 0;
  // The counter labels were refreshed (Classifier().labels): show them.
  virtual void ShowCounters() = 0;
  // OpenDialog1 / SaveDialog1; nothing when cancelled.
  virtual std::optional<std::string> ChooseOpenFile(const std::string& title, const std::string& filter,
                                                    const std::string& folder) = 0;
  virtual std::optional<std::string> ChooseSaveFile(const std::string& title, const std::string& filter,
                                                    const std::string& defaultExt, const std::string& folder) = 0;
};

void InitializeDatabase(TokenDatabase which, MaintenanceView& view);  // Button15, Button17
void CompactDatabase(TokenDatabase which, MaintenanceView& view);     // Button13, Button16
void BackUpDatabase(TokenDatabase which, MaintenanceView& view);      // Button18, Button33
void RestoreDatabase(TokenDatabase which, MaintenanceView& view);     // Button19, Button34
void ImportSpamDatabase(MaintenanceView& view);                       // Button27
void ExportSpamDatabase(MaintenanceView& view);                       // Button28

// Backup files beside the databases.
inline constexpr const char* kSpamBackupFile = "Sparrel.spm.bak";
inline constexpr const char* kCleanBackupFile = "Sparrel.cln.bak";

}  // namespace sparrel
