// The settings dialog is built from pages: each page creates its controls
// once, fills them from the settings record at every show and takes their
// values back at Apply. The dialog owns the window, its page structure and
// its buttons; the pages own what is on them.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/forms/form.hpp"
#include "plugin/core/settings.hpp"

namespace sparrel {

// The names of the dialog's pages (Page controls). The top row:
inline constexpr const char* kPageSettings = "PageSettings";    // "設定"
inline constexpr const char* kPageAdvanced = "PageAdvanced";    // "高度な設定", whose sub-pages follow
inline constexpr const char* kPageSpamCop = "PageSpamCop";      // "SpamCop登録状況"
inline constexpr const char* kPageWhite = "PageWhite";          // "ホワイトリスト"
inline constexpr const char* kPageReport = "PageReport";        // "Report"
inline constexpr const char* kPageAbout = "PageAbout";          // "About"
// The sub-pages of "高度な設定":
inline constexpr const char* kPageSpamFilter = "PageSpamFilter";  // "SpamFilter関連の設定"
inline constexpr const char* kPageBayes = "PageBayes";            // "Bayesianの設定"
inline constexpr const char* kPageTld = "PageTld";                // "拒否TLDの設定"
inline constexpr const char* kPageProxy = "PageProxy";            // "プロキシ　サーバーの設定"
inline constexpr const char* kPageRequest = "PageRequest";        // "処置依頼関連の設定"
inline constexpr const char* kPageOther = "PageOther";            // "その他の設定"
// The page controls holding them:
inline constexpr const char* kMainPages = "PageControl1";
inline constexpr const char* kAdvancedPages = "PageControlAdvanced";

class SettingsDialogModel;

class SettingsPage {
 public:
  virtual ~SettingsPage() = default;
  // The Page control this page builds into (one of the names above).
  virtual const char* PageName() const = 0;
  // Creates the page's controls under `page` and hangs their handlers on
  // them; `dialog` stays alive as long as the page.
  virtual void Build(platform::forms::Control& page, SettingsDialogModel& dialog) = 0;
  // Show: puts the record's values into the controls. The dialog's loading
  // flag is set meanwhile, so side-effect handlers stay quiet.
  virtual void Fill(const Settings& settings) = 0;
  // Apply, step 1: the message (CP932) of the first broken rule, or "".
  virtual std::string Validate() const { return {}; }
  // Apply, step 2: takes the controls' values into the record, which the
  // dialog then writes in one go.
  virtual void Store(Settings& settings) const = 0;
};

// Every page of the dialog, in the order they are built and filled.
std::vector<std::unique_ptr<SettingsPage>> MakeSettingsPages();

}  // namespace sparrel
