// "SpamCop登録状況": the SpamCop account as the settings know it (user name,
// the password never shown), the two reporting options and the links to the
// service's home and free sign-up pages.
#pragma once
#include <memory>
#include "plugin/ui/settings/page_context.hpp"

namespace sparrel {

class SpamCopPage final : public ContextPage {
 public:
  const char* PageName() const override { return kPageSpamCop; }
  using ContextPage::Build;
  void Build(platform::forms::Control& page, PageContext& context) override;
  void Fill(const Settings& settings) override;
  void Store(Settings& settings) const override;

 private:
  platform::forms::Control* page_ = nullptr;
};

// What the page shows for an account: known when "SpamCopReg" is "Enable".
struct SpamCopAccountView {
  bool known = false;
  std::string user, password;  // "None" while no account is known; the password masked
};
SpamCopAccountView ViewOfSpamCopAccount(const Settings& settings);

std::unique_ptr<SettingsPage> MakeSpamCopPage();

}  // namespace sparrel
