// "設定": the filter's main switches, the list download, the action on spam
// with its folder, and the mouse-gesture group.
#include <algorithm>

#include "platform/files.hpp"
#include "platform/forms/form_host.hpp"
#include "platform/services.hpp"
#include "plugin/core/host_ops.hpp"
#include "plugin/core/process_state.hpp"
#include "plugin/core/text.hpp"
#include "plugin/ui/settings/page_controls.hpp"
#include "plugin/ui/settings/settings_dialog.hpp"
#include "plugin/ui/settings/settings_pages.hpp"
#include "sparrel/messages.hpp"

namespace sparrel {
namespace {

using platform::forms::Control;
using platform::forms::Kind;

// Indexes of the two "MailOpe" radio items, in the order Build adds them.
constexpr int kTrashItem = 0, kFolderItem = 1;
// Parallel to kGestureCaptions and, in Fill, to the top, left, down, right order of the directions
// array.
const char* const kGestureLists[] = {"MTop", "MLeft", "MDown", "MRight"};
const std::string_view kGestureCaptions[] = {msg::kDlgMTop, msg::kDlgMLeft, msg::kDlgMDown, msg::kDlgMRight};

// Folder IDs of the mail client separate their parts with '\' and end in one.
std::string FolderIdToPath(std::string id) {
  // Turns every '\' into the platform separator; the trailing one stays, so "Inbox\Sub\" on a '/'
  // platform becomes "Inbox/Sub/".
  std::replace(id.begin(), id.end(), '\\', platform::kSeparator);
  return id;
}
// The reverse of FolderIdToPath; a trailing separator stays if the path has one.
std::string PathToFolderId(std::string path) {
  std::replace(path.begin(), path.end(), platform::kSeparator, '\\');
  return path;
}
// Strips trailing separators of either kind but never the last character, so "a/b//" becomes "a/b"
// and "/" stays "/".
std::string WithoutTrailingSeparators(std::string path) {
  while (path.size() > 1 && (path.back() == platform::kSeparator || path.back() == '/')) path.pop_back();
  return path;
}

// The trash, the outbox and the special folders ("#...") cannot take spam.
std::string RefusedFolder(const std::string& belowData) {
  // Matches a part anywhere in the text through ContainsText, so a "#" in any path component
  // refuses the folder. The returned message is empty when nothing matches.
  for (const char* part : {"!Trash", "!!!!Outbox", "#"}) {
    if (ContainsText(belowData, part)) return std::string(msg::kDlgFolderRefused);
  }
  return {};
}

class MainSettingsPage final : public SettingsPage {
 public:
  const char* PageName() const override { return kPageSettings; }

  // Keeps the dialog and form for the other methods, so Build must come first. Every enable-state
  // handler funnels into UpdateEnabled.
  void Build(Control& page, SettingsDialogModel& dialog) override {
    dialog_ = &dialog;
    form_ = &dialog.form();
    Control& group = AddControl(page, Kind::Group, "SpamFilterGroup", msg::kDlgGroupSpamFilter);
    AddCheck(group, "WakeOn", msg::kDlgWakeOn);
    Control& interval = AddControl(group, Kind::ComboList, "GettingTime", msg::kDlgGettingTime);
    // One item per entry of kRefreshMinutes, its number followed by the minutes text; Fill and
    // Store go between these items and the stored value through ItemIndexOf and ValueOf.
    for (int minutes : kRefreshMinutes) interval.items.push_back(std::to_string(minutes) + std::string(msg::kDlgMinutes));
    AddControl(group, Kind::Button, kDownloadButton, msg::kDlgDownloadNow).onClick = [this] { dialog_->DownloadNow(); };
    // No caption here; the dialog's SetRegisteredIpText writes into this label.
    AddControl(group, Kind::Label, kRegisteredIpLabel);
    AddCheck(group, "UnCon", msg::kDlgUnCon);
    Control& action = AddControl(group, Kind::RadioGroup, "MailOpe", msg::kDlgMailOpe);
    action.items = {std::string(msg::kDlgMailOpeTrash), std::string(msg::kDlgMailOpeSel)};
    action.onChange = [this] { UpdateEnabled(); };
    AddControl(group, Kind::Button, "SelectFolder", msg::kDlgSelectFolder).onClick = [this] { SelectFolder(); };
    // Read-only, so only Fill and SelectFolder put text here; it shows the display name, while the
    // ID lives in folderId_.
    AddControl(group, Kind::Edit, "SelFol").readOnly = true;
    AddCheck(group, "NoFilter", msg::kDlgNoFilter).onChange = [this] { UpdateEnabled(); };
    AddCheck(group, "SmallDataSize", msg::kDlgSmallDataSize).onChange = [this] { OnSmallDataSize(); };
    // The Bayesian sub-tabs follow the box on every change, Fill's included, but the message
    // appears only for a user's click.
    AddCheck(group, "BayesOn", msg::kDlgBayesOn).onChange = [this] {
      const bool on = form_->At("BayesOn").checked;
      dialog_->EnableBayesPages(on);
      if (!dialog_->Loading()) dialog_->ShowMessage(std::string(on ? msg::kDlgBayesEnabled : msg::kDlgBayesDisabled));
    };
    AddCheck(group, "IPBLOff", msg::kDlgIpblOff).onChange = [this] {
      if (!dialog_->Loading()) {
        dialog_->ShowMessage(std::string(form_->At("IPBLOff").checked ? msg::kDlgIpblDisabled : msg::kDlgIpblEnabled));
      }
    };
    AddCheck(group, "URLBLOn", msg::kDlgUrlblOn).onChange = [this] {
      if (!dialog_->Loading()) {
        dialog_->ShowMessage(std::string(form_->At("URLBLOn").checked ? msg::kDlgUrlblEnabled : msg::kDlgUrlblDisabled));
      }
    };
    Control& gestures = AddControl(page, Kind::Group, "GestureGroup", msg::kDlgGroupGesture);
    AddCheck(gestures, "MouseG", msg::kDlgMouseG).onChange = [this] {
      UpdateEnabled();
      // The hook is installed or removed only by the next start-up or shutdown.
      if (!dialog_->Loading()) dialog_->ShowMessage(std::string(msg::kDlgMouseGRestart));
    };
    // Every direction list gets the same command list, so a stored index means the same command in
    // each of them.
    const auto commands = SplitLines(msg::kDlgGestureCommands);
    for (std::size_t i = 0; i < std::size(kGestureLists); ++i) {
      AddControl(gestures, Kind::ComboList, kGestureLists[i], kGestureCaptions[i]).items = commands;
    }
  }

  void Fill(const Settings& s) override {
    FillOo(form_->At("WakeOn"), s.wakeOn);
    Control& interval = form_->At("GettingTime");
    interval.SetItemIndex(ItemIndexOf(interval, s.gettingTime));
    FillOo(form_->At("UnCon"), s.unCon);
    // The folder ID is kept only when the stored action is "Sel"; otherwise the box starts empty,
    // and Store leaves the stored selFol alone unless "Sel" is chosen again.
    folderId_ = s.mailOpe == "Sel" ? s.selFol : std::string();
    form_->At("SelFol").SetText(folderId_.empty() ? std::string() : KxaDisplayName(folderId_));
    form_->At("MailOpe").SetItemIndex(s.mailOpe == "Sel" ? kFolderItem : kTrashItem);
    FillTrueFalse(form_->At("NoFilter"), s.noFilter);
    FillTrueFalse(form_->At("SmallDataSize"), s.smallDataSize);
    FillTrueFalse(form_->At("BayesOn"), s.bayes.bayesOn);
    form_->At("IPBLOff").SetChecked(s.ipblOff);
    form_->At("URLBLOn").SetChecked(s.urlblOn);
    FillOo(form_->At("MouseG"), s.mouseG);
    // Same order as kGestureLists: top, left, down, right.
    const int directions[] = {s.mTop, s.mLeft, s.mDown, s.mRight};
    for (std::size_t i = 0; i < std::size(kGestureLists); ++i) {
      Control& list = form_->At(kGestureLists[i]);
      list.SetItemIndex(ItemIndexOf(list, directions[i]));
    }
    // The boxes' handlers may have been quiet or unchanged: the dependent states follow the values.
    form_->At(kDownloadButton).enabled = State().downloadButtonEnabled;
    dialog_->EnableBayesPages(form_->At("BayesOn").checked);
    UpdateEnabled();
  }

  // Choosing the folder action without having picked a folder keeps Apply from going on.
  std::string Validate() const override {
    if (form_->At("MailOpe").itemIndex == kFolderItem && folderId_.empty()) return std::string(msg::kDlgNoFolder);
    return {};
  }

  void Store(Settings& s) const override {
    s.wakeOn = Oo(form_->At("WakeOn"));
    s.gettingTime = ValueOf(form_->At("GettingTime"), s.gettingTime);
    s.unCon = Oo(form_->At("UnCon"));
    s.mailOpe = form_->At("MailOpe").itemIndex == kFolderItem ? "Sel" : "Trash";
    // With "Trash" the previously stored folder ID is left in the record untouched.
    if (s.mailOpe == "Sel") s.selFol = folderId_;
    s.noFilter = TrueFalse(form_->At("NoFilter"));
    s.smallDataSize = TrueFalse(form_->At("SmallDataSize"));
    s.bayes.bayesOn = TrueFalse(form_->At("BayesOn"));
    s.ipblOff = form_->At("IPBLOff").checked;
    s.urlblOn = form_->At("URLBLOn").checked;
    s.mouseG = Oo(form_->At("MouseG"));
    s.mTop = ValueOf(form_->At("MTop"), s.mTop);
    s.mLeft = ValueOf(form_->At("MLeft"), s.mLeft);
    s.mDown = ValueOf(form_->At("MDown"), s.mDown);
    s.mRight = ValueOf(form_->At("MRight"), s.mRight);
  }

 private:
  // First every filter control follows "NoFilter". Then the download button is narrowed to the
  // process state, and "Select folder" further needs the folder item. The read-only folder box
  // follows only the filter switch.
  void UpdateEnabled() {
    const bool filterOn = !form_->At("NoFilter").checked;
    for (const char* name : {"WakeOn", "GettingTime", "UnCon", kDownloadButton, "MailOpe", "SelectFolder", "SelFol"}) {
      form_->At(name).enabled = filterOn;
    }
    if (filterOn) form_->At(kDownloadButton).enabled = State().downloadButtonEnabled;
    form_->At("SelectFolder").enabled = filterOn && form_->At("MailOpe").itemIndex == kFolderItem;
    const bool gestures = form_->At("MouseG").checked;
    for (const char* name : kGestureLists) form_->At(name).enabled = gestures;
  }

  // The flag set here is handed to ApplySettings by the dialog's ApplyPages; loading leaves it
  // untouched.
  void OnSmallDataSize() {
    if (dialog_->Loading()) return;
    // The list of the other size is fetched after the next start; the exit discards the current one.
    State().flags.smallSizeChanged = true;
    dialog_->ShowMessage(std::string(form_->At("SmallDataSize").checked ? msg::kDlgSmallSizeOn : msg::kDlgSmallSizeOff));
  }

  // The browser is rooted at the data folder joined with the current mail folder. belowData cuts
  // the data-folder prefix off a path and returns empty for any path outside it, and the browser's
  // check rejects refused folders.
  void SelectFolder() {
    const std::string data = State().hostDataFolder;
    const std::string root = WithoutTrailingSeparators(data + FolderIdToPath(KxaCurrentMailFolder()));
    auto belowData = [data](const std::string& folder) {
      return StartsWith(folder, data) ? folder.substr(data.size()) : std::string();
    };
    platform::forms::FolderBrowse request;
    request.caption = std::string(msg::kDlgBrowseCaption);
    request.root = root;
    request.check = [belowData](const std::string& folder) { return RefusedFolder(belowData(folder)); };
    const auto choice = platform::forms::formHost().BrowseFolder(request);
    using Outcome = platform::forms::FolderChoice::Outcome;
    if (choice.outcome == Outcome::Cancelled) return;
    // After a failed browse the button is hidden, and nothing in this page shows it again.
    if (choice.outcome == Outcome::Failed) {
      platform::ui().Beep(platform::Sound::Error);
      dialog_->ShowMessage(std::string(msg::kDlgBrowseFailed), platform::Icon::Error);
      form_->At("SelectFolder").visible = false;
      return;
    }
    const std::string folder = WithoutTrailingSeparators(choice.folder);
    // Picking the mailbox root itself means no folder: the ID and its box are cleared and the
    // action goes back to the trash.
    if (folder == root) {
      dialog_->ShowMessage(std::string(msg::kDlgFolderIsTrash));
      folderId_.clear();
      form_->At("SelFol").SetText("");
      form_->At("MailOpe").SetItemIndex(kTrashItem);
      return;
    }
    // A browser that let a folder outside the mailbox or a refused one through is not followed.
    if (!StartsWith(folder, root + platform::kSeparator) || !RefusedFolder(belowData(folder)).empty()) {
      platform::ui().Beep(platform::Sound::Error);
      form_->statusText = std::string(msg::kDlgFolderRefused);
      return;
    }
    // With data "/d/" and folder "/d/Mail/Sub", belowData gives "Mail/Sub", and the ID becomes
    // "Mail\Sub\".
    folderId_ = PathToFolderId(belowData(folder)) + "\\";
    form_->At("SelFol").SetText(KxaDisplayName(folderId_));
    form_->At("MailOpe").SetItemIndex(kFolderItem);
  }

  SettingsDialogModel* dialog_ = nullptr;
  platform::forms::Form* form_ = nullptr;
  std::string folderId_;  // SelFol: the chosen folder's ID
};

}  // namespace

std::unique_ptr<SettingsPage> MakeMainSettingsPage() { return std::make_unique<MainSettingsPage>(); }

}  // namespace sparrel
