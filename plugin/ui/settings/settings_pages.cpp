#include "plugin/ui/settings/settings_pages.hpp"

namespace sparrel {

std::vector<std::unique_ptr<SettingsPage>> MakeSettingsPages() {
  // Validation runs in this order: the spam folder before the proxy.
  std::vector<std::unique_ptr<SettingsPage>> pages;
  pages.push_back(MakeMainSettingsPage());
  pages.push_back(MakeSpamFilterPage());
  pages.push_back(MakeProxyPage());
  pages.push_back(MakeRequestPage());
  pages.push_back(MakeOtherPage());
  pages.push_back(MakeAboutPage());
  return pages;
}

}  // namespace sparrel
