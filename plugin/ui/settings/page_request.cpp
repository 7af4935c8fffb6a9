// "処置依頼関連の設定": fewer questions while sending requests, and the
// hot keys of the header investigation, the registration check and the
// request's sending.
#include "plugin/ui/settings/hot_key_slots.hpp"
#include "plugin/ui/settings/page_controls.hpp"
#include "plugin/ui/settings/settings_dialog.hpp"
#include "plugin/ui/settings/settings_pages.hpp"
#include "sparrel/messages.hpp"

namespace sparrel {
namespace {

constexpr int kFirstSlot = 2, kEndSlot = 5;  // slots 3 to 5

class RequestPage final : public SettingsPage {
 public:
  const char* PageName() const override { return kPageRequest; }

  void Build(platform::forms::Control& page, SettingsDialogModel& dialog) override {
    form_ = &dialog.form();
    AddCheck(page, "SpamSendCheck", msg::kDlgSpamSendCheck);
    for (int slot = kFirstSlot; slot < kEndSlot; ++slot) BuildHotKeySlot(page, slot);
  }

  void Fill(const Settings& s) override {
    FillOo(form_->At("SpamSendCheck"), s.spamSendCheck);
    for (int slot = kFirstSlot; slot < kEndSlot; ++slot) FillHotKeySlot(*form_, slot, s);
  }

  void Store(Settings& s) const override {
    s.spamSendCheck = Oo(form_->At("SpamSendCheck"));
    for (int slot = kFirstSlot; slot < kEndSlot; ++slot) StoreHotKeySlot(*form_, slot, s);
  }

 private:
  platform::forms::Form* form_ = nullptr;
};

}  // namespace

std::unique_ptr<SettingsPage> MakeRequestPage() { return std::make_unique<RequestPage>(); }

}  // namespace sparrel
