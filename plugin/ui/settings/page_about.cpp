// "About": the version, the service's last message in the scrolling line,
// the credits, the classifier's counters, the time of the last list
// download and the links to the makers.
#include "platform/shell.hpp"
#include "plugin/bayes/classifier_state.hpp"
#include "plugin/core/host_ops.hpp"
#include "plugin/report/report_compose.hpp"
#include "plugin/core/log_banner.hpp"
#include "plugin/ui/settings/page_controls.hpp"
#include "plugin/ui/settings/settings_dialog.hpp"
#include "plugin/ui/settings/settings_pages.hpp"
#include "sparrel/messages.hpp"

namespace sparrel {
namespace {

using platform::forms::Control;
using platform::forms::Kind;

// The about page: labels for the version, the scrolling line, the credits, the four classifier
// counters and the last download time, plus two link labels; it stores nothing.
class AboutPage final : public SettingsPage {
 public:
  const char* PageName() const override { return kPageAbout; }

  // Keeps the dialog's form, through which Fill finds the counter labels, so Build must come
  // first.
  void Build(Control& page, SettingsDialogModel& dialog) override {
    form_ = &dialog.form();
    AddControl(page, Kind::Label, "VersionLabel", std::string(msg::kDlgVersionPrefix) + kPluginVersion);
    AddControl(page, Kind::Label, kScrollLine);
    AddControl(page, Kind::Label, "Credits", msg::kDlgCredits);
    for (const char* name : {"SpamMailsLabel", "SpamTokensLabel", "CleanMailsLabel", "CleanTokensLabel"}) {
      AddControl(page, Kind::Label, name);
    }
    AddControl(page, Kind::Label, kLastDownloadLabel, msg::kLastListDownloadNone);
    // Opens the web-site address macro through the shell.
    AddControl(page, Kind::LinkLabel, "WebLink", msg::kDlgWebSite).onClick = [] {
      platform::ShellOpen(SPARREL_WEB_SITE_URL);
    };
    AddControl(page, Kind::LinkLabel, "MailLink", msg::kDlgMailMakers).onClick = [] {
      // Starts a mail to the support address macro with the other fields empty and 0.
      KxaComposeMail(SPARREL_SUPPORT_ADDRESS, "", "", "", 0);
    };
  }

  // Ignores the settings: the counters come from the classifier's current counter texts, so each
  // Fill shows them afresh.
  void Fill(const Settings&) override {
    const auto& labels = Classifier().labels;
    form_->At("SpamMailsLabel").caption = labels.spamMails;
    form_->At("SpamTokensLabel").caption = labels.spamTokens;
    form_->At("CleanMailsLabel").caption = labels.cleanMails;
    form_->At("CleanTokensLabel").caption = labels.cleanTokens;
  }

  // Nothing on this page is a setting.
  void Store(Settings&) const override {}

 private:
  platform::forms::Form* form_ = nullptr;
};

}  // namespace

std::unique_ptr<SettingsPage> MakeAboutPage() { return std::make_unique<AboutPage>(); }

}  // namespace sparrel
