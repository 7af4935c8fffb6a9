// "拒否TLDの設定": one tick box per rejected-domain entry ("Tld0", "Tld1", ...
// in list order) and the buttons "全て選択" and "全て解除". The ticks reach
// the filter's list at Apply, which then writes "Sparrel.tld".
#pragma once
#include <memory>
#include <string>

#include "plugin/ui/settings/page_context.hpp"

namespace sparrel {

class TldPage final : public ContextPage {
 public:
  const char* PageName() const override { return kPageTld; }
  using ContextPage::Build;
  void Build(platform::forms::Control& page, PageContext& context) override;
  void Fill(const Settings& settings) override;
  void Store(Settings& settings) const override;

  static std::string BoxName(std::size_t position) { return "Tld" + std::to_string(position); }

 private:
  void TickAll(bool on);

  platform::forms::Control* list_ = nullptr;
};

std::unique_ptr<SettingsPage> MakeTldPage();

}  // namespace sparrel
