// What the plug-in sends to SpamCop's pages and reads from them: the login
// form, the multipart post of a mail's whole source, the tracking address of
// the result page, and the service's page addresses.
#pragma once
#include <string>
#include <string_view>

namespace sparrel {

// The login page ("mcgi") and the submission page ("sc") under the
// service's web address.
std::string SpamCopPage(std::string_view serviceUrl, std::string_view page);

// The cookie login's form body; user name and password both form-encoded
// (a password with "&", "=", "+" or "%" stays one field).
std::string SpamCopLoginBody(std::string_view user, std::string_view password);

// The boundary of the multipart post: the service's usual one, unless the
// mail's source holds it; then one the source does not hold.
inline constexpr std::string_view kSpamCopBoundary = "---------------------------265001916915724";
std::string SpamCopBoundaryFor(std::string_view source);
std::string SpamCopPostBody(std::string_view source, std::string_view boundary);
std::string SpamCopPostHeaders(std::string_view submitUrl, std::string_view boundary);

// A form body for the log: the value of any "password" field masked.
std::string MaskPasswordFields(std::string_view postData);

// The address of the result page's tracking link: searched from "Here is
// your TRACKING URL" (the whole page when that exact text is missing), the
// first link after it; empty when there is none.
std::string TrackingUrlOf(std::string_view outerHtml);

// The trimmed text after the first `marker` up to the next CR (or the end);
// nothing when the marker is missing.
std::string ValueAfterMarker(std::string_view text, std::string_view marker);

}  // namespace sparrel
