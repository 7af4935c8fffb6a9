// SpamCop's account mails among retrieved mail (the account's authorization,
// a password reset, a report's acceptance) and the start-up check of an
// old-form stored user name. The settings page shows the account from the
// settings, which it reads again whenever the dialog is shown.
#pragma once
#include <string>
#include <string_view>

namespace sparrel {

// The sender's address of a header text ("From:"), lower case; empty without one.
std::string SenderAddress(std::string_view header);
// The address is at `domain` or one of its subdomains.
bool SentFromDomain(std::string_view address, std::string_view domain);

// Called for each new mail on retrieval. True when the mail was an account
// mail that was taken: the rest of the retrieve notification is skipped.
bool TakeSpamCopMail(const std::string& mailId);

// Start-up: a stored user name of the service's old submission form is
// forgotten, with a message asking for a new authorization mail.
void CheckSpamCopAccount();

}  // namespace sparrel
