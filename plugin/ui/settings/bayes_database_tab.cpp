/*
 * Builds the database tab's two groups, their counter labels, their buttons and a hidden progress
 * bar, and then serves as the maintenance operations' view. Two tables pair each button's control
 * name and caption with an operation bound to the spam or the clean database. The same tables
 * drive both the building and the enabling of the buttons. Build stores the context, tab and
 * progress bar pointers that every other method dereferences, so it must run first. Each visible
 * change ends in Redraw, which tells the form host only while the dialog's form is visible.
 */
#include "plugin/ui/settings/bayes_database_tab.hpp"

#include <string_view>

#include "platform/forms/form_host.hpp"
#include "platform/services.hpp"
#include "plugin/bayes/classifier_state.hpp"
#include "sparrel/messages.hpp"

namespace sparrel {
namespace {

using platform::forms::Control;
using platform::forms::Kind;

// The run member is a plain function pointer, so the table lambdas must capture nothing; that
// keeps both tables constexpr and fixes each entry's database.
struct ButtonSpec {
  const char* name;
  std::string_view caption;
  void (*run)(MaintenanceView&);
};
constexpr auto kSpam = TokenDatabase::Spam;
constexpr auto kClean = TokenDatabase::Clean;
// Import and export exist only for the spam database: six spam buttons against four clean ones.
constexpr ButtonSpec kSpamButtons[] = {
    {"Button15", msg::kPgDbInitialise, [](MaintenanceView& v) { InitializeDatabase(kSpam, v); }},
    {"Button13", msg::kPgDbCompact, [](MaintenanceView& v) { CompactDatabase(kSpam, v); }},
    {"Button18", msg::kPgDbBackUp, [](MaintenanceView& v) { BackUpDatabase(kSpam, v); }},
    {"Button19", msg::kPgDbRestore, [](MaintenanceView& v) { RestoreDatabase(kSpam, v); }},
    {"Button27", msg::kPgDbImport, [](MaintenanceView& v) { ImportSpamDatabase(v); }},
    {"Button28", msg::kPgDbExport, [](MaintenanceView& v) { ExportSpamDatabase(v); }},
};
constexpr ButtonSpec kCleanButtons[] = {
    {"Button17", msg::kPgDbInitialise, [](MaintenanceView& v) { InitializeDatabase(kClean, v); }},
    {"Button16", msg::kPgDbCompact, [](MaintenanceView& v) { CompactDatabase(kClean, v); }},
    {"Button33", msg::kPgDbBackUp, [](MaintenanceView& v) { BackUpDatabase(kClean, v); }},
    {"Button34", msg::kPgDbRestore, [](MaintenanceView& v) { RestoreDatabase(kClean, v); }},
};
constexpr const char* kProgressBar = "ProgressBar1";
constexpr const char* kCaption = "Sparrel";

// Each click handler keeps a reference to the view, so the tab must outlive the controls it built;
// the operation pointer is copied into the handler.
void AddButtons(Control& group, const auto& specs, MaintenanceView& view) {
  for (const ButtonSpec& spec : specs)
    group.Add(Kind::Button, spec.name, std::string(spec.caption)).onClick = [&view, run = spec.run] { run(view); };
}

}  // namespace

void DatabaseTab::Build(Control& tab, PageContext& context) {
  context_ = &context;
  tab_ = &tab;
  Control& spam = tab.Add(Kind::Group, "SpamDatabase", std::string(msg::kPgDbSpamGroup));
  spam.Add(Kind::Label, "Label17");
  spam.Add(Kind::Label, "Label19");
  AddButtons(spam, kSpamButtons, *this);
  Control& clean = tab.Add(Kind::Group, "CleanDatabase", std::string(msg::kPgDbCleanGroup));
  clean.Add(Kind::Label, "Label18");
  clean.Add(Kind::Label, "Label20");
  AddButtons(clean, kCleanButtons, *this);
  // Hidden until an operation calls ShowProgress.
  progress_ = &tab.Add(Kind::ProgressBar, kProgressBar);
  progress_->visible = false;
}

void DatabaseTab::ShowCounters() {
  // Nothing has shown the counters yet when the start-up found no database
  // file: they read the (empty) databases' entry counts then.
  if (Classifier().labels.spamMails.empty()) ShowSpamCounters(false);
  if (Classifier().labels.cleanMails.empty()) ShowCleanCounters(false);
  // Read after the refreshes above, so a counter that was empty is shown filled.
  const CounterLabels& labels = Classifier().labels;
  tab_->Find("Label17")->caption = labels.spamMails;
  tab_->Find("Label19")->caption = labels.spamTokens;
  tab_->Find("Label18")->caption = labels.cleanMails;
  tab_->Find("Label20")->caption = labels.cleanTokens;
  Redraw();
}

bool DatabaseTab::Ask(const std::string& question, const std::string& title) {
  return platform::ui().ShowMessageBox(question, title, platform::Icon::Question, platform::Buttons::YesNo) ==
         platform::Answer::Yes;
}

void DatabaseTab::Inform(const std::string& text) {
  platform::ui().ShowMessageBox(text, kCaption, platform::Icon::Information, platform::Buttons::Ok);
}

void DatabaseTab::ShowError(const std::string& text) {
  platform::ui().ShowMessageBox(text, kCaption, platform::Icon::Error, platform::Buttons::Ok);
}

void DatabaseTab::SetDatabaseButtonsEnabled(bool enabled) {
  for (const ButtonSpec& spec : kSpamButtons) tab_->Find(spec.name)->enabled = enabled;
  for (const ButtonSpec& spec : kCleanButtons) tab_->Find(spec.name)->enabled = enabled;
  Redraw();
}

void DatabaseTab::ShowProgress(int maximum) {
  progress_->maximum = maximum;
  progress_->position = 0;
  progress_->visible = true;
  // Matches the bar's position 0, so a first SetProgress(0) causes no second redraw.
  shownPercent_ = 0;
  Redraw();
}

void DatabaseTab::SetProgress(int position) {
  progress_->position = position;
  // The 64-bit product keeps large positions from overflowing; for example maximum 2000 and
  // position 1234 give 123400 / 2000 = 61. A maximum of zero or below counts as finished, 100.
  const int percent = progress_->maximum > 0
                          ? static_cast<int>(100LL * position / progress_->maximum)
                          : 100;
  // Only a change of whole percent redraws; the position itself is already stored.
  if (percent == shownPercent_) return;
  shownPercent_ = percent;
  Redraw();
}

void DatabaseTab::HideProgress() {
  progress_->visible = false;
  // -1 matches no percent, so after hiding, the next SetProgress redraws whatever its share.
  shownPercent_ = -1;
  Redraw();
}

std::optional<std::string> DatabaseTab::ChooseOpenFile(const std::string& title, const std::string& filter,
                                                       const std::string& folder) {
  platform::forms::FileChoice choice;
  choice.title = title;
  choice.filter = filter;
  choice.folder = folder;
  // The host's answer is passed through unchanged.
  return platform::forms::formHost().OpenFile(choice);
}

std::optional<std::string> DatabaseTab::ChooseSaveFile(const std::string& title, const std::string& filter,
                                                       const std::string& defaultExt, const std::string& folder) {
  platform::forms::FileChoice choice;
  choice.title = title;
  choice.filter = filter;
  choice.defaultExt = defaultExt;
  choice.folder = folder;
  return platform::forms::formHost().SaveFile(choice);
}

// A hidden dialog has nothing to redraw.
void DatabaseTab::Redraw() {
  if (context_->form().visible) platform::forms::formHost().Changed(context_->form());
}

}  // namespace sparrel
