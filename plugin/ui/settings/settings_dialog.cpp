/*
 * Builds the settings dialog's model: a top row of tabs with a nested "高度な設定" row, each page
 * building its own controls into the tab named after it, plus the OK, Cancel, Apply and Help
 * buttons. Show reads the settings file, refreshes the white lists and TLD ticks, fills every page
 * from the current record inside a loading scope, and hides the service pages while the service is
 * unavailable. Applying validates every page, stores them all into a copy of the record, writes
 * it, and replaces the current record only after a successful write. Pages call back into the
 * model for messages, the loading flag, the Bayesian tabs, the list download and the label texts.
 */
#include "plugin/ui/settings/settings_dialog.hpp"

#include <exception>

#include "platform/files.hpp"
#include "platform/forms/form_host.hpp"
#include "platform/module.hpp"
#include "platform/services.hpp"
#include "platform/shell.hpp"
#include "plugin/core/log.hpp"
#include "plugin/core/log_banner.hpp"
#include "plugin/core/process_state.hpp"
#include "plugin/core/settings_store.hpp"
#include "plugin/core/text.hpp"
#include "plugin/filter/filter_lists.hpp"
#include "plugin/ui/gestures.hpp"
#include "plugin/ui/settings/hot_key_slots.hpp"
#include "plugin/ui/settings_dialog.hpp"
#include "sparrel/messages.hpp"

namespace sparrel {

using platform::forms::Control;
using platform::forms::Kind;

namespace {

constexpr int kClientWidth = 403, kClientHeight = 441;

// One tab: its control name, caption and help context, which HelpContext returns when that tab is
// active.
struct PageEntry {
  const char* name;
  std::string_view caption;
  int helpContext;
};

// The top row and the sub-pages of "高度な設定", in their order, with the help
// context each asks for.
const PageEntry kTopRow[] = {
    {kPageSettings, msg::kDlgPageSettings, 90}, {kPageAdvanced, msg::kDlgPageAdvanced, 92},
    {kPageSpamCop, msg::kDlgPageSpamCop, 108},  {kPageWhite, msg::kDlgPageWhite, 110},
    {kPageReport, msg::kDlgPageReport, 112},    {kPageAbout, msg::kDlgPageAbout, 114},
};
// The Bayesian page shares context 92 with "高度な設定"; HelpContext replaces it for the first two of
// that page's own tabs.
const PageEntry kAdvancedRow[] = {
    {kPageSpamFilter, msg::kDlgPageSpamFilter, 94}, {kPageBayes, msg::kDlgPageBayes, 92},
    {kPageTld, msg::kDlgPageTld, 100},              {kPageProxy, msg::kDlgPageProxy, 102},
    {kPageRequest, msg::kDlgPageRequest, 104},      {kPageOther, msg::kDlgPageOther, 106},
};
// The pages the service provides; hidden while it is unavailable.
const char* const kServicePages[] = {kPageSpamCop, kPageWhite, kPageReport};

// The first page control inside `page` (a page's own row of tabs), or nullptr.
Control* InnerPages(Control& page) {
  // The first page control the walk visits; later ones are ignored because found is set only once.
  Control* found = nullptr;
  platform::forms::ForEachControl(page, [&](const Control& c, int) {
    if (!found && c.kind == Kind::PageControl) found = const_cast<Control*>(&c);
  });
  return found;
}

// Position of the direct child with that name, or -1; only direct children are searched, so a
// nested tab's name is not found.
int IndexOf(const Control& pages, std::string_view name) {
  const auto& children = pages.children();
  for (std::size_t i = 0; i < children.size(); ++i) {
    if (children[i]->name == name) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

// random_ is seeded once from random_device and handed to ReadSettings on each Show.
SettingsDialogModel::SettingsDialogModel()
    : form_(kSettingsFormName, std::string(msg::kDlgCaption), kClientWidth, kClientHeight),
      random_(std::random_device{}()) {
  // The tabs must exist before the pages' Build, which looks up each page's tab by name through
  // form_.At.
  BuildPageStructure();
  auto& root = form_.root();
  root.Add(Kind::Button, kOkButton, std::string(msg::kDlgOk)).onClick = [this] { Ok(); };
  root.Add(Kind::Button, kCancelButton, std::string(msg::kDlgCancel)).onClick = [this] { Cancel(); };
  root.Add(Kind::Button, kApplyButton, std::string(msg::kDlgApply)).onClick = [this] { Apply(); };
  root.Add(Kind::Button, kHelpButton, std::string(msg::kDlgHelp)).onClick = [this] { Help(); };
  form_.cancelButton = kCancelButton;  // Esc
  form_.onCloseQuery = [this] { CloseQuery(); };
  pages_ = MakeSettingsPages();
  for (auto& page : pages_) page->Build(form_.At(page->PageName()), *this);
  // Attached after every page is built, so building raises no page-change handlers.
  form_.At(kMainPages).onChange = [this] { OnPageChanged(); };
}

SettingsDialogModel::~SettingsDialogModel() = default;

void SettingsDialogModel::BuildPageStructure() {
  Control& top = form_.root().Add(Kind::PageControl, kMainPages);
  for (const auto& entry : kTopRow) {
    top.Add(Kind::Page, entry.name, std::string(entry.caption)).helpContext = entry.helpContext;
  }
  top.itemIndex = 0;
  // The advanced row sits inside the "高度な設定" tab, not beside the top row.
  Control& advanced = form_.At(kPageAdvanced).Add(Kind::PageControl, kAdvancedPages);
  for (const auto& entry : kAdvancedRow) {
    advanced.Add(Kind::Page, entry.name, std::string(entry.caption)).helpContext = entry.helpContext;
  }
  advanced.itemIndex = 0;
}

void SettingsDialogModel::Show() {
  Log(" [WindowShow]Start...");
  auto& state = State();
  try {
    ReadSettings(random_);
    Log(" [WindowShow]IniRead OK");
    // The literal two-character sequences "\n" in the stored message become spaces, so "a\nb"
    // shows as "a b" on the single banner line.
    if (const auto& last = state.settings.lastMessage; !last.empty()) SetBannerText(ReplaceAll(last, "\\n", " "));
  } catch (const std::exception& e) {
    // The dialog still opens with what was read, so the user can correct it.
    Log(std::string(" [WindowShow]IniRead Error! ") + e.what());
    ShowMessage(e.what(), platform::Icon::Error);
  }
  // The lists are refreshed before Fill so the pages fill from their current contents.
  RefreshWhiteListsForDialog();
  ReloadTldTicksForDialog();
  Fill();
  for (const char* page : kServicePages) form_.At(page).visible = !state.flags.serviceUnavailable;
  Control& top = form_.At(kMainPages);
  // A hidden service page that was active gives way to the first tab.
  if (Control* active = top.ActivePage(); active && !active->visible) top.SetItemIndex(0);
  Log(" [WindowShow]End.");
  form_.visible = true;
  // Runs before the form host shows the form, so the page-change handlers, the report's included,
  // refresh first.
  OnPageChanged();
  platform::forms::formHost().Show(form_);
}

void SettingsDialogModel::ShowOnPage(std::string_view pageName) {
  Control& top = form_.At(kMainPages);
  if (const int index = IndexOf(top, pageName); index >= 0) top.SetItemIndex(index);
  Show();
}

void SettingsDialogModel::Fill() {
  // While the scope lives, Loading() is true, and page handlers raised by Fill skip messages and
  // record changes.
  LoadingScope loading(*this);
  const Settings& settings = CurrentSettings();
  for (auto& page : pages_) page->Fill(settings);
}

bool SettingsDialogModel::Apply(bool quiet) { return ApplyPages(quiet) == Applied::Saved; }

SettingsDialogModel::Applied SettingsDialogModel::ApplyPages(bool quiet) {
  // The first page with a message stops everything; no page stores anything then.
  for (const auto& page : pages_) {
    if (const std::string broken = page->Validate(); !broken.empty()) {
      ShowMessage(broken, platform::Icon::Warning);
      return Applied::Refused;
    }
  }
  Settings changed = CurrentSettings();
  for (const auto& page : pages_) page->Store(changed);
  bool tldWritten = true;
  // The TLD ticks are saved through the callback, and their result is kept apart; either failure
  // counts as a write failure.
  const bool written =
      ApplySettings(changed, [&] { tldWritten = SaveRejectedTldTicks(); }, State().flags.smallSizeChanged);
  if (!written || !tldWritten) {
    // The file stays as it was and so does the record; the controls keep
    // what the user chose, so "適用" can be pressed again.
    Log(" [SetUp]ini File Write Error!");
    ShowMessage(std::string(msg::kDlgSaveFailed) + SettingsPath(), platform::Icon::Error);
    return Applied::WriteFailed;
  }
  // The current record changes only after both writes succeeded.
  CurrentSettings() = changed;
  if (!quiet) {
    Log(" [SetUp]ini File Write");
    platform::ui().Beep(platform::Sound::Default);
    ShowMessage(std::string(msg::kDlgSaved));
  }
  return Applied::Saved;
}

void SettingsDialogModel::Ok() {
  // A broken rule closes the dialog all the same (its message was shown).
  if (ApplyPages(true) == Applied::WriteFailed) return;
  Cancel();
}

// Besides hiding the form, stops the credits and banner scrolling, re-enables the download button
// in both the form and the process state, and puts the top row and the report's sub-tabs back on
// their first tab for the next show.
void SettingsDialogModel::Cancel() {
  form_.visible = false;
  creditsScrolling_ = lineScrolling_ = false;
  form_.At(kDownloadButton).enabled = true;
  State().downloadButtonEnabled = true;
  form_.At(kMainPages).SetItemIndex(0);
  if (Control* report = InnerPages(form_.At(kPageReport))) report->SetItemIndex(0);
  Log(" [SetUp]Close");
  CloseQuery();
}

// Only hides the form; the model and its pages stay alive for the next Show.
void SettingsDialogModel::CloseQuery() {
  Log(" [Form1]CloseQuery");
  form_.visible = false;
}

void SettingsDialogModel::Destroy() {
  form_.visible = false;
  // The hook is removed whenever it is in: "MouseG" may have been switched
  // off since the start-up installed it, and a hook left behind would call
  // into an unloaded library.
  try {
    if (GestureHookInstalled()) RemoveGestureHook();
  } catch (...) {
    // Errors of the hook's removal are of no use at shutdown.
  }
  Log(" [Form1]Destroy");
  State().flags.settingsDialogReleased = true;
}

// 0 means no active tab and leads Help to "index.html". Inside "高度な設定" the sub-page's context is
// used, and the Bayesian page's first two own tabs give 96 and 98.
int SettingsDialogModel::HelpContext() const {
  const Control* active = form_.At(kMainPages).ActivePage();
  if (!active) return 0;
  if (active->name != kPageAdvanced) return active->helpContext;
  const Control* sub = form_.At(kAdvancedPages).ActivePage();
  if (!sub) return active->helpContext;
  if (sub->name == kPageBayes) {
    // The Bayesian page's own tabs: its settings tab and the one after it have topics of their own.
    const Control* tabs = InnerPages(const_cast<Control&>(*sub));
    if (tabs && tabs->itemIndex == 0) return 96;
    if (tabs && tabs->itemIndex == 1) return 98;
  }
  return sub->helpContext;
}

void SettingsDialogModel::Help() {
  const int context = HelpContext();
  // Context 102 gives "102.html".
  const std::string page = (context == 0 ? std::string("index") : std::to_string(context)) + ".html";
  // The pages installed beside the library first, then those of the plug-in's data folder.
  for (const std::string& folder : {platform::ModuleFolder(reinterpret_cast<const void*>(&InnerPages)),
                                    State().pluginFolder}) {
    // The folder is joined with kHelpFolder, a separator and the page name; an empty folder is
    // skipped.
    const std::string path = folder + kHelpFolder + platform::kSeparator + page;
    if (!folder.empty() && platform::FileExists(path)) {
      platform::ShellOpen(path);
      return;
    }
  }
  platform::ui().Beep(platform::Sound::Default);
  ShowMessage(std::string(msg::kDlgNoHelp), platform::Icon::Error);
}

// Uses the proxy page's unsaved boxes. With the proxy on, both the address and the port must be
// non-blank after trimming. The button is disabled and the form refreshed around the blocking
// download.
void SettingsDialogModel::DownloadNow() {
  auto& state = State();
  if (state.flags.serviceUnavailable) return;
  const bool proxyOn = form_.At("Use").checked;
  const std::string address = Trim(form_.At("Address").text), port = Trim(form_.At("Port").text);
  if (proxyOn && (address.empty() || port.empty())) {
    ShowMessage(std::string(msg::kProxyFieldsMissing), platform::Icon::Warning);
    return;
  }
  // For this download only: the stored proxy settings are read again by the next one.
  auto& proxy = state.settings.proxy;
  proxy.use = proxyOn ? "On" : "Off";
  if (proxyOn) {
    proxy.address = address;
    proxy.port = port;
    proxy.user = form_.At("User").text;
    proxy.pass = form_.At("Pass").text;
  }
  Control& button = form_.At(kDownloadButton);
  button.enabled = false;
  platform::forms::formHost().Changed(form_);
  DownloadListNow(listDownload ? listDownload : [] { return 0; });
  button.enabled = true;
  platform::forms::formHost().Changed(form_);
}

void SettingsDialogModel::OnPageChanged() {
  const Control* active = form_.At(kMainPages).ActivePage();
  // Entering "About" while the form is visible starts both scrollings; leaving it does not stop
  // them here.
  if (form_.visible && active && active->name == kPageAbout) creditsScrolling_ = lineScrolling_ = true;
  // Each registered page-change handler runs on every tab change and also on Show.
  for (const auto& handler : pageChangeHandlers_) handler();
}

void SettingsDialogModel::SetDialogButtonsVisible(bool visible) {
  for (const char* name : {kOkButton, kCancelButton, kApplyButton, kHelpButton}) form_.At(name).visible = visible;
}

void SettingsDialogModel::SetBannerText(const std::string& text) {
  form_.At(kScrollLine).caption = text;
  if (form_.visible) platform::forms::formHost().Changed(form_);
}

void SettingsDialogModel::SetLastDownloadText(const std::string& text) {
  form_.At(kLastDownloadLabel).caption = text;
  if (form_.visible) platform::forms::formHost().Changed(form_);
}

void SettingsDialogModel::SetRegisteredIpText(const std::string& text) {
  form_.At(kRegisteredIpLabel).caption = text;
  if (form_.visible) platform::forms::formHost().Changed(form_);
}

std::string SettingsDialogModel::SoundFile() const { return form_.At(kSoundFileEdit).text; }

void SettingsDialogModel::SetSoundFile(const std::string& path) { form_.At(kSoundFileEdit).text = path; }

// Slots outside 0 to kHotKeySlots - 1 are ignored.
void SettingsDialogModel::RegisterHotKey(int slot, const std::string& keyText) {
  if (slot < 0 || slot >= kHotKeySlots) return;
  RegisterHotKeySlot(form_, slot, keyText);
}

// An out-of-range slot gives an empty text.
std::string SettingsDialogModel::HotKeyText(int slot) const {
  if (slot < 0 || slot >= kHotKeySlots) return {};
  return form_.At(kHotKeySlotNames[slot].key).text;
}

void SettingsDialogModel::ShowMessage(const std::string& text, platform::Icon icon) {
  platform::ui().ShowMessageBox(text, "Sparrel", icon, platform::Buttons::Ok);
}

// Enables or disables only the Bayesian page's own tabs, not the page itself; it does nothing when
// that page has no inner page control.
void SettingsDialogModel::EnableBayesPages(bool enabled) {
  Control& bayes = form_.At(kPageBayes);
  Control* tabs = InnerPages(bayes);
  if (!tabs) return;
  for (const auto& page : tabs->children()) page->enabled = enabled;
}

}  // namespace sparrel
