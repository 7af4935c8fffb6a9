// The header lines of an HTTP request as both system clients send them: the
// client's fixed headers, then the call's own lines, which win over a fixed
// header of the same name; a body is typed by the call or defaults to a form.
#pragma once
#include <string>
#include <vector>

#include "platform/http_client.hpp"

namespace platform {

// The "Name: value" lines of header text (CR LF or LF ended), empty lines dropped.
std::vector<std::string> HeaderLines(const std::string& lines);

// The calls behind HttpClient::Get and HttpClient::PostForm.
HttpCall GetCall(const std::string& url);
HttpCall FormPostCall(const std::string& url, const std::string& body);

// Whether the call's method sends its body (any but GET and HEAD).
bool SendsBody(const HttpCall& call);

// The request's header lines, in the order they go out.
std::vector<std::string> RequestHeaderLines(const HttpCall& call, const HttpRequestOptions& options);

}  // namespace platform
