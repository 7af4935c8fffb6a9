// The two requests to the list service about a mail's sending addresses (a
// spam registration, and a request to check the addresses of a grey mail
// again), their reply words, and the texts the registration commands show.
// Everything here is a pure function; the commands put them together.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/http_client.hpp"
#include "plugin/core/http_request.hpp"

namespace sparrel {

// Read time-out of both requests; the caller sets HTTPTimeOut back afterwards.
inline constexpr std::uint32_t kRegistrationTimeoutMs = 7000;

// RegistrationResult of a reply body: "OK" for "OK: Request Accepted.",
// "NG:Wait", "NG:Many", "NG:Param" for the three known refusals, "NG:Unknown"
// for any other "ERROR:", and empty (a success) for anything else.
std::string RegistrationResultOf(std::string_view body);
// RegistrationResult of a request that failed: "NG" + the error's text for
// a transport failure, "NGUnknown" for any other. A request that could not
// be made at all (an error raised before it went out) gives "NG".
std::string RegistrationFailure(const platform::HttpResponse& response);
// The result of a whole request: the failure, or the reply's words.
std::string RegistrationResult(const platform::HttpResponse& response);

// The cached addresses from the last to the first, joined with ",".
std::string AddressesLastToFirst(const std::vector<std::string>& addresses);
// "SpamRegistURL" + addresses + "&ID=" + RandomID.
std::string SpamRegistrationUrl(std::string_view registUrl, const std::vector<std::string>& addresses,
                                std::string_view randomId);
// "http://" + host + "/checkhole.cgi?IP=" + addresses + "&ID=" + RandomID +
// "&Subject=" + the form-encoded subject.
std::string CheckRequestUrl(std::string_view host, const std::vector<std::string>& addresses,
                            std::string_view randomId, std::string_view subject);
// "SpamCheckURL" + the addresses in order, joined with ",".
std::string SituationUrl(std::string_view checkUrl, const std::vector<std::string>& addresses);

// The three confirmations: head + host + "」に下記のデータ" + the addresses
// one per line (trimmed) [+ line end + the subject] + "」" + "が送信されます。".
enum class Confirmation { Registration, CheckRequest, SituationCheck };
std::string ConfirmationText(Confirmation kind, std::string_view host, const std::vector<std::string>& addresses,
                             std::string_view subject = {});
std::string ConfirmationCaption(Confirmation kind);

// What both requests need besides their addresses.
struct RegistrationSender {
  PluginHttpClient& http;
  std::function<void()> applyProxySettings;  // the proxy of the settings, before connecting
  std::string randomId;                      // the installation's identifier
  std::string spamCheckHost;                 // "SpamCheckHost": a registration's Host
  std::uint32_t httpTimeOut = 1000;          // the read time-out set back afterwards
  std::uint32_t requestTimeOut = kRegistrationTimeoutMs;
};
// The sender of the running plug-in: its HTTP client and settings.
RegistrationSender CurrentRegistrationSender();

// SendSpamIps: "SpamRegistURL" + the addresses from the last to the first +
// "&ID=" + RandomID, with a 7-second read time-out and "SpamCheckHost" as
// the request's Host, whatever host the address names. Never raises: a
// failure is in the result ("NG..."). Logs " [SpamReg(IPCheck)]...".
std::string SendSpamIps(RegistrationSender& sender, std::string_view registUrl,
                        const std::vector<std::string>& addresses);
// SendCheckRequest: the same to the check-request service with the subject.
// Logs " [CheckListAdd]...".
std::string SendCheckRequest(RegistrationSender& sender, std::string_view checkRequestHost,
                             const std::vector<std::string>& addresses, std::string_view subject);

// The message a failed registration shows (after the "NG" test): wait and
// retry, a plug-in or server change, or a communication failure with the
// result from its third character on.
std::string RegistrationFailureMessage(std::string_view result);

}  // namespace sparrel
