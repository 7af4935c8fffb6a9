// An HTTP/1.1 client for one request at a time on the calling thread. While
// a request waits, the message queue of the user-interface thread keeps being
// pumped (message_pump.hpp), so the mail client stays responsive and may call
// back into the plug-in; a request started from such a callback while one is
// running fails with HttpError::Other instead of disturbing the first.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform {

struct HttpProxy {
  std::string host;  // empty: no proxy (and none taken from the environment)
  int port = 0;
  // Basic proxy authentication is sent only when `user` is not empty.
  std::string user, password;
};

// A request's total time-out, unless it sets its own: five read time-outs,
// but never less than a minute, so that a whole block-list file still
// arrives over a slow line (1.4 MB in a minute is about 200 kbit/s) while a
// server that trickles bytes cannot hold the caller for ever.
inline constexpr std::uint32_t kTotalTimeoutFactor = 5;
inline constexpr std::uint64_t kMinTotalTimeoutMs = 60000;

struct HttpRequestOptions {
  std::vector<std::pair<std::string, std::string>> headers;  // sent in this order
  std::string userAgent;
  HttpProxy proxy;
  // Longest silence from the server once the connection stands (an idle
  // time, not a total time).
  std::uint32_t readTimeoutMs = 1000;
  // Longest time from the connection standing to the end of the reply, so a
  // server that trickles bytes cannot hold the caller; 0 gives
  // TotalTimeoutMs's default. Fails like a read time-out.
  std::uint32_t totalTimeoutMs = 0;
  std::uint32_t connectTimeoutMs = 10000;
  // A longer body fails with HttpError::TooLarge before it is held in memory.
  std::uint64_t maxBodyBytes = 64ull << 20;
  int maxRedirects = 1;
};

// The total time a request may take once connected (a 64-bit count: the
// read time-out is a user's setting and may be near the 32-bit limit).
inline std::uint64_t TotalTimeoutMs(const HttpRequestOptions& options) {
  if (options.totalTimeoutMs) return options.totalTimeoutMs;
  const std::uint64_t fromReads = std::uint64_t{options.readTimeoutMs} * kTotalTimeoutFactor;
  return fromReads > kMinTotalTimeoutMs ? fromReads : kMinTotalTimeoutMs;
}

enum class HttpError {
  None,
  Status,    // the server answered with an error status (4xx, 5xx) or too many redirects
  Connect,   // the server could not be reached
  Proxy,     // the proxy could not be reached or refused
  Socket,    // the connection broke or the reply was not HTTP
  Timeout,   // the server stayed silent longer than the read time-out, or the reply took longer than the total
  TooLarge,  // the body exceeded maxBodyBytes
  Other
};

struct HttpResponse {
  HttpError error = HttpError::None;
  int status = 0;
  std::string errorText;  // a failure in words, e.g. "HTTP/1.1 404 Not Found"
  std::string body;
  std::string headers;  // the final response's header lines, each ended by CR LF (no status line)
  std::string url;      // the address that answered (after the redirects the client followed)
  bool Ok() const { return error == HttpError::None; }
};

// A request as a browser makes it: any method, the body's bytes, extra
// header lines. The headers of HttpRequestOptions are sent too, unless a
// line here names the same header.
struct HttpCall {
  std::string method = "GET";
  std::string url;
  std::string body;     // bytes; sent with POST (or any method but GET and HEAD)
  std::string headers;  // "Name: value\r\n" lines; a Content-Type among them types the body
                        // (default application/x-www-form-urlencoded)
  // Cookies kept in the client's own store until it is disconnected or
  // freed: from the first request that keeps them on, every request of the
  // client sends and takes them (a browser's client, not a shared one).
  bool keepCookies = false;
};

// The value of header `name` (case-insensitive) in header lines, trimmed; "" when absent.
std::string HeaderValue(const std::string& headerLines, const std::string& name);

class HttpClient {
 public:
  virtual ~HttpClient() = default;
  virtual HttpResponse Get(const std::string& url, const HttpRequestOptions& options) = 0;
  // POST of an already form-encoded body (application/x-www-form-urlencoded).
  virtual HttpResponse PostForm(const std::string& url, const std::string& body,
                                const HttpRequestOptions& options) = 0;
  // A general request (HttpCall). Redirects are followed up to
  // options.maxRedirects; with 0 a redirect comes back as it is (status,
  // headers with its Location), for a caller that follows them itself.
  virtual HttpResponse Send(const HttpCall& call, const HttpRequestOptions& options) = 0;
  // Closes any connection kept from an earlier request.
  virtual void Disconnect() = 0;
};

// The system's client (libcurl on POSIX).
std::unique_ptr<HttpClient> NewHttpClient();

}  // namespace platform
