// "SpamFilter関連の設定": the hit sound, the registration's behaviour, the
// white list's automatic additions and the hidden IPBL address count.
#include "platform/files.hpp"
#include "platform/services.hpp"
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

// Item 0 is "10" and item 9 is "1".
constexpr int kInsIpItems = 10;  // "10" down to "1"

class SpamFilterPage final : public SettingsPage {
 public:
  const char* PageName() const override { return kPageSpamFilter; }

  // Keeps the dialog and form for the other methods. The sound, registration, IP cache and
  // white-list boxes each drive an enable state through UpdateEnabled.
  void Build(Control& page, SettingsDialogModel& dialog) override {
    dialog_ = &dialog;
    form_ = &dialog.form();
    AddCheck(page, "HitSpamSound", msg::kDlgHitSpamSound).onChange = [this] { OnHitSpamSound(); };
    AddControl(page, Kind::Edit, kSoundFileEdit);
    AddControl(page, Kind::Button, "Play", msg::kDlgPlay).onClick = [this] { Play(); };
    AddCheck(page, "AfterSendSpam", msg::kDlgAfterSendSpam);
    AddCheck(page, "AfterSendCheck", msg::kDlgAfterSendCheck);
    AddCheck(page, "EasySpamReg", msg::kDlgEasySpamReg).onChange = [this] {
      // Only a user's unchecking also clears "AfterSendNoDlg"; during Fill the stored value is
      // kept even while it is disabled.
      if (!dialog_->Loading() && !form_->At("EasySpamReg").checked) form_->At("AfterSendNoDlg").SetChecked(false);
      UpdateEnabled();
    };
    AddCheck(page, "AfterSendNoDlg", msg::kDlgAfterSendNoDlg);
    AddCheck(page, "NoMoveFolder", msg::kDlgNoMoveFolder);
    AddCheck(page, "SIPChache", msg::kDlgSipCache).onChange = [this] { UpdateEnabled(); };
    AddCheck(page, "BayesSendIP", msg::kDlgBayesSendIp);
    AddCheck(page, "XSpamFlag", msg::kDlgXSpamFlag);
    AddCheck(page, "SendAutoWhiteTo", msg::kDlgSendAutoWhiteTo).onChange = [this] { UpdateEnabled(); };
    AddCheck(page, "SendAutoWhiteCc", msg::kDlgSendAutoWhiteCc);
    AddCheck(page, "WhiteToAdd", msg::kDlgWhiteToAdd);
    Control& insIp = AddControl(page, Kind::ComboList, "InsIP", msg::kDlgInsIp);
    for (int n = kInsIpItems; n >= 1; --n) insIp.items.push_back(std::to_string(n));
    // Hidden, yet Fill and Store still round-trip its value.
    insIp.visible = false;
  }

  // Every box is set first, and only then are the enable states derived from them in one pass.
  void Fill(const Settings& s) override {
    FillTrueFalse(form_->At("HitSpamSound"), s.hitSpamSound);
    // The path is read only while the sound is on; otherwise the field keeps what it shows.
    if (s.hitSpamSound == "True") form_->At(kSoundFileEdit).SetText(s.spamSoundPath);
    FillTrueFalse(form_->At("AfterSendSpam"), s.afterSendSpam);
    FillTrueFalse(form_->At("AfterSendCheck"), s.afterSendCheck);
    FillTrueFalse(form_->At("EasySpamReg"), s.easySpamReg);
    form_->At("AfterSendNoDlg").SetChecked(s.afterSendNoDlg);
    form_->At("NoMoveFolder").SetChecked(s.noMoveFolder);
    form_->At("SIPChache").SetChecked(s.sipCache);
    FillTrueFalse(form_->At("BayesSendIP"), s.bayesSendIp);
    form_->At("XSpamFlag").SetChecked(s.xSpamFlag);
    FillTrueFalse(form_->At("SendAutoWhiteTo"), s.sendAutoWhiteTo);
    FillTrueFalse(form_->At("SendAutoWhiteCc"), s.sendAutoWhiteCc);
    form_->At("WhiteToAdd").SetChecked(s.whiteToAdd);
    Control& insIp = form_->At("InsIP");
    insIp.SetItemIndex(ItemIndexOf(insIp, s.insIp));
    UpdateEnabled();
  }

  // The sound path is stored whatever the sound switch says, so a path shown while the sound is
  // off is written too.
  void Store(Settings& s) const override {
    s.hitSpamSound = TrueFalse(form_->At("HitSpamSound"));
    s.spamSoundPath = form_->At(kSoundFileEdit).text;
    s.afterSendSpam = TrueFalse(form_->At("AfterSendSpam"));
    s.afterSendCheck = TrueFalse(form_->At("AfterSendCheck"));
    s.easySpamReg = TrueFalse(form_->At("EasySpamReg"));
    s.afterSendNoDlg = form_->At("AfterSendNoDlg").checked;
    s.noMoveFolder = form_->At("NoMoveFolder").checked;
    s.sipCache = form_->At("SIPChache").checked;
    s.bayesSendIp = TrueFalse(form_->At("BayesSendIP"));
    s.xSpamFlag = form_->At("XSpamFlag").checked;
    s.sendAutoWhiteTo = TrueFalse(form_->At("SendAutoWhiteTo"));
    s.sendAutoWhiteCc = TrueFalse(form_->At("SendAutoWhiteCc"));
    s.whiteToAdd = form_->At("WhiteToAdd").checked;
    s.insIp = ValueOf(form_->At("InsIP"), s.insIp);
  }

 private:
  // Each dependent control follows exactly one box: the sound path and "Play" follow the sound
  // switch, "AfterSendNoDlg" follows the easy registration, "BayesSendIP" follows the IP cache,
  // and the Cc addition follows the To addition.
  void UpdateEnabled() {
    const bool sound = form_->At("HitSpamSound").checked;
    form_->At(kSoundFileEdit).enabled = sound;
    form_->At("Play").enabled = sound;
    form_->At("AfterSendNoDlg").enabled = form_->At("EasySpamReg").checked;
    form_->At("BayesSendIP").enabled = form_->At("SIPChache").checked;
    form_->At("SendAutoWhiteCc").enabled = form_->At("SendAutoWhiteTo").checked;
  }

  // The enable states follow even during loading; the record is changed only by a user's click.
  void OnHitSpamSound() {
    UpdateEnabled();
    if (dialog_->Loading()) return;
    // The retrieval's end plays the sound by the record, at once, without "適用".
    CurrentSettings().hitSpamSound = TrueFalse(form_->At("HitSpamSound"));
  }

  // Removes every double quote from the path and writes the result back into the box, so
  // "\"a.wav\"" becomes a.wav. Nothing plays and nothing is shown when the file does not exist.
  void Play() {
    Control& field = form_->At(kSoundFileEdit);
    field.SetText(ReplaceAll(field.text, "\"", ""));
    if (platform::FileExists(field.text)) platform::ui().PlaySoundFile(field.text);
  }

  SettingsDialogModel* dialog_ = nullptr;
  platform::forms::Form* form_ = nullptr;
};

}  // namespace

std::unique_ptr<SettingsPage> MakeSpamFilterPage() { return std::make_unique<SpamFilterPage>(); }

}  // namespace sparrel
