/*
 * Builds the SpamCop page: two links that open the service's home and sign-up URLs, a group of
 * labels for the account, and two option boxes. Fill takes what to show from the record through
 * ViewOfSpamCopAccount. It enables the sign-up link only while no account is known and the option
 * boxes only while one is. Store reads back only the two option boxes, so the account labels never
 * reach the record.
 */
#include "plugin/ui/settings/spamcop_page.hpp"

#include "platform/shell.hpp"
#include "plugin/core/process_state.hpp"
#include "sparrel/messages.hpp"

namespace sparrel {
namespace {

using platform::forms::Control;
using platform::forms::Kind;

constexpr const char* kRcvOpen = "RcvOpenSpamCop";
constexpr const char* kAndReg = "SpamCopAndReg";
constexpr const char* kSignUp = "SpamCopSignUp";
// The mask shows that a password is stored, never its length.
constexpr const char* kMaskedPassword = "********";

}  // namespace

// An account counts as known only for the exact text "Enable". Any other value, empty included,
// puts the none text into both user and password.
SpamCopAccountView ViewOfSpamCopAccount(const Settings& s) {
  SpamCopAccountView view;
  view.known = s.spamCopReg == "Enable";
  view.user = view.known ? s.spamCopMail : std::string(msg::kPgSpamCopNone);
  view.password = view.known ? kMaskedPassword : std::string(msg::kPgSpamCopNone);
  return view;
}

// The URLs are read from CurrentSettings() when the link is clicked, not when it is built, so
// later changes to the service settings reach the links.
void SpamCopPage::Build(Control& page, PageContext& /*context*/) {
  page_ = &page;
  page.Add(Kind::LinkLabel, "SpamCopSite", std::string(msg::kPgSpamCopSite)).onClick = [] {
    platform::ShellOpen(CurrentSettings().service.spamCopUrl);
  };
  page.Add(Kind::LinkLabel, kSignUp, std::string(msg::kPgSpamCopSignUp)).onClick = [] {
    platform::ShellOpen(CurrentSettings().service.spamCopSignUpUrl);
  };
  Control& group = page.Add(Kind::Group, "SpamCopRegistration", std::string(msg::kPgSpamCopRegistration));
  group.Add(Kind::Label, "SpamCopUserCaption", std::string(msg::kPgSpamCopUserCaption));
  group.Add(Kind::Label, "SpamCopUser", std::string(msg::kPgSpamCopNone));
  group.Add(Kind::Label, "SpamCopPasswordCaption", std::string(msg::kPgSpamCopPasswordCaption));
  group.Add(Kind::Label, "SpamCopPassword", std::string(msg::kPgSpamCopNone));
  // Both boxes start disabled; Fill enables them once an account is known.
  page.Add(Kind::CheckBox, kRcvOpen, std::string(msg::kPgSpamCopRcvOpen)).enabled = false;
  page.Add(Kind::CheckBox, kAndReg, std::string(msg::kPgSpamCopAndReg)).enabled = false;
}

void SpamCopPage::Fill(const Settings& settings) {
  const SpamCopAccountView view = ViewOfSpamCopAccount(settings);
  page_->Find("SpamCopUser")->caption = view.user;
  page_->Find("SpamCopPassword")->caption = view.password;
  page_->Find(kSignUp)->enabled = !view.known;
  Control& rcvOpen = *page_->Find(kRcvOpen);
  Control& andReg = *page_->Find(kAndReg);
  rcvOpen.enabled = andReg.enabled = view.known;
  // The ticks are filled even while the boxes are disabled, so Store writes the stored values back
  // unchanged when no account is known.
  FillTrueFalse(rcvOpen, settings.rcvOpenSpamCop);
  FillTrueFalse(andReg, settings.spamCopAndReg);
}

void SpamCopPage::Store(Settings& settings) const {
  settings.rcvOpenSpamCop = TrueFalse(*page_->Find(kRcvOpen));
  settings.spamCopAndReg = TrueFalse(*page_->Find(kAndReg));
}

std::unique_ptr<SettingsPage> MakeSpamCopPage() { return std::make_unique<SpamCopPage>(); }

}  // namespace sparrel
