/*
 * Lists the dialog's page objects in one fixed order, so the order of the pushes below decides the
 * order in which pages are built, filled and validated.
 */
#include "plugin/ui/settings/settings_pages.hpp"

#include "plugin/ui/settings/bayes_page.hpp"
#include "plugin/ui/settings/report_page.hpp"
#include "plugin/ui/settings/spamcop_page.hpp"
#include "plugin/ui/settings/tld_page.hpp"
#include "plugin/ui/settings/white_page.hpp"

namespace sparrel {

std::vector<std::unique_ptr<SettingsPage>> MakeSettingsPages() {
  // Validation runs in this order: the spam folder before the proxy.
  std::vector<std::unique_ptr<SettingsPage>> pages;
  pages.push_back(MakeMainSettingsPage());
  pages.push_back(MakeSpamFilterPage());
  pages.push_back(MakeBayesPage());
  pages.push_back(MakeTldPage());
  pages.push_back(MakeProxyPage());
  pages.push_back(MakeRequestPage());
  pages.push_back(MakeOtherPage());
  // The pages from here on sit in the top row; their makers, like those of the Bayesian and TLD
  // pages, are declared in their own page headers.
  pages.push_back(MakeSpamCopPage());
  pages.push_back(MakeWhitePage());
  pages.push_back(MakeReportPage());
  pages.push_back(MakeAboutPage());
  return pages;
}

}  // namespace sparrel
