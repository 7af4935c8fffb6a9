// "その他の設定": start-up behaviour, the HTTP time-out, the operation log
// with its sending to the makers, and the hot keys of spam registration and
// of correcting a verdict.
#include "platform/services.hpp"
#include "plugin/core/log_mail.hpp"
#include "plugin/core/process_state.hpp"
#include "plugin/core/text.hpp"
#include "plugin/ui/settings/hot_key_slots.hpp"
#include "plugin/ui/settings/page_controls.hpp"
#include "plugin/ui/settings/settings_dialog.hpp"
#include "plugin/ui/settings/settings_pages.hpp"
#include "sparrel/messages.hpp"

namespace sparrel {
namespace {

using platform::forms::Control;
using platform::forms::Kind;

constexpr int kFirstSlot = 0, kEndSlot = 2;  // slots 1 and 2
constexpr int kDefaultHttpTimeOut = 5000;

class OtherPage final : public SettingsPage {
 public:
  const char* PageName() const override { return kPageOther; }

  void Build(Control& page, SettingsDialogModel& dialog) override {
    dialog_ = &dialog;
    form_ = &dialog.form();
    AddCheck(page, "NoSplash", msg::kDlgNoSplash);
    AddCheck(page, "BeginListGet", msg::kDlgBeginListGet);
    AddControl(page, Kind::Edit, "HTTPTimeOut", msg::kDlgHttpTimeOut).onExit = [this] { OnTimeOutLeft(); };
    AddCheck(page, "TeamMesNG", msg::kDlgTeamMesNg);
    AddCheck(page, "Logging", msg::kDlgLogging).onChange = [this] { UpdateEnabled(); };
    AddControl(page, Kind::Button, "SendLog", msg::kDlgSendLog).onClick = [] { SendLogToMakers(); };
    for (int slot = kFirstSlot; slot < kEndSlot; ++slot) BuildHotKeySlot(page, slot);
  }

  void Fill(const Settings& s) override {
    form_->At("NoSplash").SetChecked(!s.startSplash);
    form_->At("BeginListGet").SetChecked(s.beginListGet);
    form_->At("HTTPTimeOut").SetText(std::to_string(s.httpTimeOut));
    form_->At("TeamMesNG").SetChecked(s.teamMesNg);
    FillTrueFalse(form_->At("Logging"), s.logging);
    for (int slot = kFirstSlot; slot < kEndSlot; ++slot) FillHotKeySlot(*form_, slot, s);
    UpdateEnabled();
  }

  void Store(Settings& s) const override {
    s.startSplash = !form_->At("NoSplash").checked;
    s.beginListGet = form_->At("BeginListGet").checked;
    // The field was checked when it was left; a text typed without leaving it counts when it is a number.
    try {
      s.httpTimeOut = ToInt32(form_->At("HTTPTimeOut").text);
    } catch (const ConversionError&) {
    }
    s.teamMesNg = form_->At("TeamMesNG").checked;
    s.logging = TrueFalse(form_->At("Logging"));
    for (int slot = kFirstSlot; slot < kEndSlot; ++slot) StoreHotKeySlot(*form_, slot, s);
  }

 private:
  void UpdateEnabled() { form_->At("SendLog").enabled = form_->At("Logging").checked; }

  // Leaving the field: its text becomes the time-out at once; a text that is
  // not a number is refused and the field and the time-out go to 5000.
  void OnTimeOutLeft() {
    Control& field = form_->At("HTTPTimeOut");
    try {
      CurrentSettings().httpTimeOut = ToInt32(field.text);
    } catch (const ConversionError&) {
      platform::ui().Beep(platform::Sound::Error);
      dialog_->ShowMessage(std::string(msg::kDlgNotNumberHead) + field.text + std::string(msg::kDlgNotNumberTail),
                           platform::Icon::Warning);
      field.SetText(std::to_string(kDefaultHttpTimeOut));
      CurrentSettings().httpTimeOut = kDefaultHttpTimeOut;
    }
  }

  SettingsDialogModel* dialog_ = nullptr;
  platform::forms::Form* form_ = nullptr;
};

}  // namespace

std::unique_ptr<SettingsPage> MakeOtherPage() { return std::make_unique<OtherPage>(); }

}  // namespace sparrel
