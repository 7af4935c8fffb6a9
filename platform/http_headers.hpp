// What both system clients share: the header lines of a request (the
// client's fixed headers, then the call's own lines, which win over a fixed
// header of the same name; a body is typed by the call or defaults to a
// form), and GET and form POST as general requests.
#pragma once
#include <string>
#include <vector>

#include "platform/http_client.hpp"

namespace platform {

// The "Name: value" lines of header text (CR LF or LF ended), empty lines dropped.
std::vector<std::string> HeaderLines(const std::string& lines);

// A system client: its GET and form POST are general requests (Perform).
class CallHttpClient : public HttpClient {
 public:
  HttpResponse Get(const std::string& url, const HttpRequestOptions& options) final;
  HttpResponse PostForm(const std::string& url, const std::string& body, const HttpRequestOptions& options) final;
  HttpResponse Send(const HttpCall& call, const HttpRequestOptions& options) final { return Perform(call, options); }

 protected:
  virtual HttpResponse Perform(const HttpCall& call, const HttpRequestOptions& options) = 0;
};

// Whether the call's method sends its body (any but GET and HEAD).
bool SendsBody(const HttpCall& call);

// The request's header lines, in the order they go out.
std::vector<std::string> RequestHeaderLines(const HttpCall& call, const HttpRequestOptions& options);

}  // namespace platform
