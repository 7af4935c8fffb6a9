/*
 * Builds the list server's request URLs and confirmation texts and turns replies into short result
 * codes. RegistrationResultOf maps a reply body to "OK", an "NG:" code or an empty text. Send
 * wraps one GET with the registration time-out and an optional Host, then sets the usual values
 * back; SendSpamIps and SendCheckRequest build their URLs and go through it.
 * RegistrationFailureMessage turns a result code into the text shown to the user.
 */
#include "plugin/listsvc/registration_request.hpp"

#include "plugin/core/form_encoding.hpp"
#include "plugin/core/http_request.hpp"
#include "plugin/core/log.hpp"
#include "plugin/core/process_state.hpp"
#include "plugin/core/text.hpp"
#include "sparrel/messages.hpp"

namespace sparrel {

std::string RegistrationResultOf(std::string_view body) {
  // The first match wins; the bare "ERROR:" test comes after the specific ones, since each of them
  // contains it. A body with none of these texts gives an empty result.
  if (ContainsText(body, "OK: Request Accepted.")) return "OK";
  if (ContainsText(body, "ERROR: Wait and Retry.")) return "NG:Wait";
  if (ContainsText(body, "ERROR: Too Many IPs.")) return "NG:Many";
  if (ContainsText(body, "ERROR: Param Error.")) return "NG:Param";
  if (ContainsText(body, "ERROR:")) return "NG:Unknown";
  return "";
}

std::string RegistrationFailure(const platform::HttpResponse& response) { return FailureText(response, "NGUnknown"); }

std::string RegistrationResult(const platform::HttpResponse& response) {
  // Replies that are not Ok go through FailureText with "NGUnknown" as the fallback.
  return response.Ok() ? RegistrationResultOf(response.body) : RegistrationFailure(response);
}

std::string AddressesLastToFirst(const std::vector<std::string>& addresses) {
  std::string joined;
  // Joined in reverse order with commas: {a, b, c} gives "c,b,a", and no addresses give an empty
  // text.
  for (auto it = addresses.rbegin(); it != addresses.rend(); ++it) {
    if (!joined.empty()) joined += ',';
    joined += *it;
  }
  return joined;
}

std::string SpamRegistrationUrl(std::string_view registUrl, const std::vector<std::string>& addresses,
                                std::string_view randomId) {
  // The addresses are appended to registUrl as they are, without encoding.
  return std::string(registUrl) + AddressesLastToFirst(addresses) + "&ID=" + std::string(randomId);
}

std::string CheckRequestUrl(std::string_view host, const std::vector<std::string>& addresses,
                            std::string_view randomId, std::string_view subject) {
  // Only the subject is form-encoded; the addresses go in unencoded, last first.
  return "http://" + std::string(host) + "/checkhole.cgi?IP=" + AddressesLastToFirst(addresses) + "&ID=" +
         std::string(randomId) + "&Subject=" + FormEncode(subject);
}

std::string SituationUrl(std::string_view checkUrl, const std::vector<std::string>& addresses) {
  std::string url(checkUrl);
  // Unlike the other requests, this keeps the given order; the trailing comma is removed below.
  for (const auto& address : addresses) url += address + ",";
  if (!addresses.empty()) url.pop_back();  // the last ","
  return url;
}

std::string ConfirmationText(Confirmation kind, std::string_view host, const std::vector<std::string>& addresses,
                             std::string_view subject) {
  std::string_view head = msg::kRegConfirmHead;
  if (kind == Confirmation::CheckRequest) head = msg::kCheckConfirmHead;
  if (kind == Confirmation::SituationCheck) head = msg::kSituationConfirmHead;
  std::vector<std::string> lines;
  for (const auto& address : addresses) lines.push_back(Trim(address));
  std::string list;
  // Lines are joined with CRLF, with none after the last.
  for (std::size_t i = 0; i < lines.size(); ++i) list += (i ? "\r\n" : "") + lines[i];
  // Only a check request lists its subject after the addresses.
  if (kind == Confirmation::CheckRequest) list += "\r\n" + std::string(subject);
  return std::string(head) + std::string(host) + std::string(msg::kConfirmDataFollows) + list +
         std::string(msg::kConfirmTail);
}

std::string ConfirmationCaption(Confirmation kind) {
  switch (kind) {
    case Confirmation::CheckRequest: return std::string(msg::kCheckConfirmCaption);
    case Confirmation::SituationCheck: return std::string(msg::kSituationConfirmCaption);
    case Confirmation::Registration: break;
  }
  // Registration, and any value the switch does not name, gets the registration caption.
  return std::string(msg::kRegConfirmCaption);
}

namespace {

// One request with the registration time-out (and, for a registration, the
// service's host as its Host); the usual values are set back whatever
// happens.
std::string Send(RegistrationSender& sender, const std::string& url, std::string_view host,
                 const std::vector<std::string>& addresses, const std::string& tag) {
  Log(" [" + tag + "]Start");
  for (const auto& address : addresses) Trace(" [" + tag + "] " + address);
  std::string result;
  try {
    if (sender.applyProxySettings) sender.applyProxySettings();
    sender.http.SetReadTimeout(sender.requestTimeOut);
    // An empty host, as a check request passes, sets no Host of its own.
    sender.http.SetRequestHost(std::string(host));
    result = RegistrationResult(sender.http.Get(url));
  } catch (const std::exception&) {
    // Nothing went out (a proxy port that is no number): a failure without a text.
    result = "NG";
  }
  // Set back after the try block, so this also runs when the request threw.
  sender.http.SetRequestHost("");
  sender.http.SetReadTimeout(sender.httpTimeOut);
  // An empty result from an unrecognised body contains no "NG" and is logged as OK.
  if (!ContainsText(result, "NG")) Log(" [" + tag + "]OK!");
  return result;
}

}  // namespace

RegistrationSender CurrentRegistrationSender() {
  const auto& s = CurrentSettings();
  return RegistrationSender{HttpClient(), ApplyProxySettings, s.randomId, s.directory.spamCheckHost,
                            static_cast<std::uint32_t>(s.httpTimeOut), kRegistrationTimeoutMs};
}

std::string SendSpamIps(RegistrationSender& sender, std::string_view registUrl,
                        const std::vector<std::string>& addresses) {
  return Send(sender, SpamRegistrationUrl(registUrl, addresses, sender.randomId), sender.spamCheckHost, addresses,
              "SpamReg(IPCheck)");
}

std::string SendCheckRequest(RegistrationSender& sender, std::string_view checkRequestHost,
                             const std::vector<std::string>& addresses, std::string_view subject) {
  // Passes no Host, so the check request uses the URL's own host.
  return Send(sender, CheckRequestUrl(checkRequestHost, addresses, sender.randomId, subject), "", addresses,
              "CheckListAdd");
}

std::string RegistrationFailureMessage(std::string_view result) {
  if (result == "NG:Wait") return std::string(msg::kRegWaitAndRetry);
  if (result == "NG:Many" || result == "NG:Param") return std::string(msg::kRegPluginError);
  // The first two characters are dropped from the shown code: "NGUnknown" appends "Unknown",
  // "NG:Foo" appends ":Foo", and a bare "NG" appends nothing.
  return std::string(msg::kRegCommError) + std::string(result.size() > 2 ? result.substr(2) : "");
}

}  // namespace sparrel
