// "ホワイトリスト": the mail-address and IP white lists as three-column grids
// on the sub-pages "メールアドレス" and "IPアドレス", with their buttons. Every
// change goes through the white-list commands, which save the list at once;
// the grids then show the lists again.
#pragma once
#include <memory>
#include "plugin/filter/white_list.hpp"
#include "plugin/ui/settings/page_context.hpp"

namespace sparrel {

class WhitePage final : public ContextPage {
 public:
  const char* PageName() const override { return kPageWhite; }
  using ContextPage::Build;
  void Build(platform::forms::Control& page, PageContext& context) override;
  void Fill(const Settings& settings) override;
  void Store(Settings&) const override {}

  // Both grids from the lists (also after a command changed a list).
  void ShowLists();

 private:
  void AddMailAddress();
  void AddIpAddress();
  void AddAddressBook();
  void Sort();
  void RemoveSelected(WhiteListKind kind);

  PageContext* context_ = nullptr;
  platform::forms::Control* page_ = nullptr;
};

std::unique_ptr<SettingsPage> MakeWhitePage();

}  // namespace sparrel
