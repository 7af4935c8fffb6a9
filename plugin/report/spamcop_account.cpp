/*
 * Recognises SpamCop account mails during retrieval and updates the stored account from them. A
 * password reset counts only when an account is stored, and an authorization only when none is. An
 * acceptance notice opens the report's link. Reset and authorization are honoured only when
 * SenderAddress and SentFromDomain place the sender at the service's mail domain.
 * CheckSpamCopAccount forgets an old-form user name at start-up. Account changes go to the
 * in-memory settings and to the settings store, with the password written through its secret
 * store.
 */
#include "plugin/report/spamcop_account.hpp"

#include "platform/services.hpp"
#include "platform/shell.hpp"
#include "plugin/core/log.hpp"
#include "plugin/core/process_state.hpp"
#include "plugin/core/settings_store.hpp"
#include "plugin/core/text.hpp"
#include "plugin/host/kestrix_api.hpp"
#include "plugin/report/spamcop_forms.hpp"
#include "sparrel/messages.hpp"

namespace sparrel {
namespace {

constexpr const char* kAcceptedLinkMarker = "Use links to finish spam reporting (members use cookie-login please!):\r\n";

// The in-memory settings change first. A failure to store the password is only logged, so the new
// password still holds in memory for this session.
void StoreAccount(const std::string& user, const std::string& password) {
  auto& s = CurrentSettings();
  s.spamCopReg = "Enable";
  s.spamCopMail = user;
  s.spamCopWeb = password;
  WriteSetting("Set", "SpamCopReg", s.spamCopReg);
  WriteSetting("Set", "SpamCopMail", s.spamCopMail);
  if (!WriteSecretSetting("Set", "SpamCopWeb", s.spamCopWeb)) Log(" [Rcv]SpamCop password not stored");
}

void ShowAccountDone(std::string_view title) {
  platform::ui().ShowMessageBox(std::string(msg::kSpamCopAccountDone), std::string(title), platform::Icon::Information,
                                platform::Buttons::Ok);
}

// Account mails change the stored account: only the service may send them.
bool FromService(const std::string& header) {
  const std::string sender = SenderAddress(header);
  if (SentFromDomain(sender, CurrentSettings().service.spamCopMailDomain)) return true;
  // Refusals are logged with the sender, or "(none)" when the header has no From line.
  Log(" [Rcv]SpamCop mail refused: sender " + (sender.empty() ? std::string("(none)") : sender));
  return false;
}

}  // namespace

std::string SenderAddress(std::string_view header) {
  for (const std::string& line : SplitLines(header)) {
    // The first line that starts with "from:" in any case is used.
    if (line.size() < 5 || !EqualsNoCase(std::string_view(line).substr(0, 5), "from:")) continue;
    std::string value = line.substr(5);
    if (const auto open = value.rfind('<'); open != std::string::npos) {
      const auto close = value.find('>', open);
      value = value.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    }
    return ToLowerAscii(Trim(value));
  }
  return {};
}

bool SentFromDomain(std::string_view address, std::string_view domain) {
  const auto at = address.rfind('@');
  // The host is what follows the last '@'. An empty domain never matches.
  if (at == std::string_view::npos || domain.empty()) return false;
  const std::string host = ToLowerAscii(address.substr(at + 1));
  const std::string want = ToLowerAscii(domain);
  // A subdomain must end in "." plus the domain: "mail.example.org" matches "example.org", but
  // "badexample.org" does not.
  return host == want || (host.size() > want.size() && host.ends_with("." + want));
}

bool TakeSpamCopMail(const std::string& mailId) {
  const std::string header = Api().Header(mailId).value_or("");
  const auto subjectAt = header.find("Subject:");
  // Only the text after the first "Subject:" is searched, which runs to the end of the header.
  // Without a Subject line, no account mail is recognised.
  const std::string_view after =
      subjectAt == std::string::npos ? std::string_view() : std::string_view(header).substr(subjectAt + 8);
  auto& s = CurrentSettings();
  // The stored state chooses which account mail may be taken: a reset only for a known account, an
  // authorization only for an unknown one.
  const bool known = s.spamCopReg == "Enable";
  if (known && ContainsText(after, "SpamCop password reset") && FromService(header)) {
    const std::string source = Api().Source(mailId).value_or("");
    std::string user = s.spamCopMail, password = s.spamCopWeb;
    // Each value falls back to the stored one when its marker is missing.
    if (ContainsText(source, "Your username is:")) user = ValueAfterMarker(source, "Your username is:");
    if (ContainsText(source, "Your password has been reset to:"))
      password = ValueAfterMarker(source, "Your password has been reset to:");
    StoreAccount(user, password);
    Log(" [Rcv]SpamCop password Changed.");
    ShowAccountDone(msg::kSpamCopResetTitle);
    return true;
  }
  if (!known && ContainsText(after, "SpamCop authorization") && FromService(header)) {
    const std::string source = Api().Source(mailId).value_or("");
    // An authorization without a password is not taken, and the retrieve notification goes on.
    if (!ContainsText(source, "password:")) return false;
    StoreAccount(ValueAfterMarker(source, "username:"), ValueAfterMarker(source, "password:"));
    Log(" [Rcv]SpamCop Regist OK.");
    ShowAccountDone(msg::kSpamCopRegistTitle);
    return true;
  }
  // Acceptance notices are not checked for their sender. They change no settings and always end in
  // false, so retrieval processing continues.
  if (s.rcvOpenSpamCop == "True" && ContainsText(after, "SpamCop has accepted")) {
    const std::string source = Api().Source(mailId).value_or("");
    const auto at = source.find(kAcceptedLinkMarker);
    if (at == std::string::npos) return false;
    std::string link = source.substr(at + std::string_view(kAcceptedLinkMarker).size());
    // The link is the rest of the marker's line, up to CR.
    link = Trim(link.substr(0, link.find('\r')));
    Log(" [Rcv]SpamCop has accepted");
    if (IsWebAddress(link))
      platform::ShellOpen(link);
    else
      Log(" [Rcv]SpamCop link not opened: not a web address");
  }
  return false;
}

void CheckSpamCopAccount() {
  auto& s = CurrentSettings();
  if (s.service.spamCopSubmitDomain.empty()) return;
  // A stored user is forgotten only when it contains both the submission domain, in any case, and
  // "submit.".
  if (!ContainsNoCase(s.spamCopMail, s.service.spamCopSubmitDomain) || !ContainsText(s.spamCopMail, "submit.")) return;
  platform::ui().Beep(platform::Sound::Default);
  platform::ui().ShowMessageBox(std::string(msg::kSpamCopChanged), "Sparrel", platform::Icon::Information,
                                platform::Buttons::Ok);
  s.spamCopReg.clear();
  // The in-memory user and password become "NONE" and the registration flag is cleared, so
  // TakeSpamCopMail then treats the account as unknown.
  s.spamCopMail = "NONE";
  s.spamCopWeb = "NONE";
  WriteSetting("Set", "SpamCopReg", "");
  WriteSetting("Set", "SpamCopMail", s.spamCopMail);
  WriteSecretSetting("Set", "SpamCopWeb", s.spamCopWeb);
}

}  // namespace sparrel
