// The HTTP client over libcurl's multi interface: the transfer advances in
// short polls and the message queue is pumped between them, so no thread is
// started and the caller's user interface keeps running.
#include "platform/http_client.hpp"

#include <curl/curl.h>

#include <chrono>
#include <mutex>

#include "platform/http_headers.hpp"
#include "platform/message_pump.hpp"

namespace platform {
namespace {

using SteadyClock = std::chrono::steady_clock;

// The longest single wait in curl_multi_poll, so messages are pumped and time-outs checked about
// every 10 ms even while the sockets are quiet.
constexpr int kPollMs = 10;

void GlobalInit() {
  static std::once_flag once;
  // Runs curl_global_init once per process, however many clients are made.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// What one transfer collects through libcurl's callbacks.
struct Transfer {
  std::string body;
  std::string statusLine;  // of the last response (after a redirect, the final one)
  std::string headers;     // the last response's header lines
  // The cap on body bytes, copied from the options; OnBody refuses any chunk that would pass it.
  std::uint64_t maxBody = 0;
  bool tooLarge = false;
  bool connected = false;
  // lastActivity starts at construction; connectedAt is set only by OnConnected, and Run checks
  // time-outs only after connected is true.
  SteadyClock::time_point connectedAt, lastActivity = SteadyClock::now();
};

std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  t.lastActivity = SteadyClock::now();
  // Example: with maxBody 1000, 900 bytes stored and 200 arriving, 1100 > 1000, so the chunk is
  // refused; the flag lets Classify report TooLarge and not a plain write error.
  if (t.body.size() + length > t.maxBody) {
    t.tooLarge = true;
    return 0;  // less than given: libcurl ends the transfer with a write error
  }
  t.body.append(data, length);
  return length;
}

std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const std::size_t length = size * count;
  t.lastActivity = SteadyClock::now();
  std::string line(data, length);
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
  // A line starting "HTTP/" is a status line, and the headers of earlier responses are cleared, so
  // only the final response's headers remain.
  if (line.rfind("HTTP/", 0) == 0) {
    t.statusLine = line;
    t.headers.clear();  // a new response (after a redirect or an interim 100) starts
  } else if (!line.empty()) {
    t.headers += line + "\r\n";
  }
  return length;
}

// Called once the connection stands: from here on the read time-out counts.
int OnConnected(void* user, char*, char*, int, int) {
  auto& t = *static_cast<Transfer*>(user);
  t.lastActivity = SteadyClock::now();
  // A redirect connects again; the total time counts from the first.
  if (!t.connected) t.connectedAt = t.lastActivity;
  t.connected = true;
  return CURL_PREREQFUNC_OK;
}

HttpError Classify(CURLcode code, const Transfer& t) {
  switch (code) {
    case CURLE_OK: return HttpError::None;
    // A write error means TooLarge only if OnBody set the flag itself.
    case CURLE_WRITE_ERROR: return t.tooLarge ? HttpError::TooLarge : HttpError::Other;
    case CURLE_FILESIZE_EXCEEDED: return HttpError::TooLarge;
    case CURLE_COULDNT_RESOLVE_PROXY: return HttpError::Proxy;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT: return HttpError::Connect;
    case CURLE_OPERATION_TIMEDOUT: return HttpError::Timeout;
    // Too many redirects is reported as a status problem, not a transport one.
    case CURLE_TOO_MANY_REDIRECTS: return HttpError::Status;
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING: return HttpError::Socket;
    default: return HttpError::Other;
  }
}

// Owns a curl_slist and frees it on destruction; it must outlive the transfer, because the handle
// keeps the pointer given to CURLOPT_HTTPHEADER.
class Headers {
 public:
  ~Headers() { curl_slist_free_all(list_); }
  void Add(const std::string& line) {
    // If appending fails, the old list is kept and this line is dropped.
    if (auto* next = curl_slist_append(list_, line.c_str())) list_ = next;
  }
  curl_slist* get() const { return list_; }

 private:
  curl_slist* list_ = nullptr;
};

class CurlHttpClient final : public CallHttpClient {
 public:
  CurlHttpClient() { GlobalInit(); }
  ~CurlHttpClient() override { Disconnect(); }
  CurlHttpClient(const CurlHttpClient&) = delete;
  CurlHttpClient& operator=(const CurlHttpClient&) = delete;

  void Disconnect() override {
    // Run pumps messages, so Disconnect can be reached from inside a request; the handles in use
    // are then left alone.
    if (busy_) return;  // the running request ends on its own
    if (multi_) curl_multi_cleanup(multi_);
    if (easy_) curl_easy_cleanup(easy_);
    multi_ = nullptr;
    easy_ = nullptr;
    cookies_ = false;
  }

 private:
  HttpResponse Perform(const HttpCall& call, const HttpRequestOptions& options) override;
  void Configure(const HttpCall& call, const HttpRequestOptions& options, Transfer& t, Headers& headers);
  void ConfigureBody(const HttpCall& call, const HttpRequestOptions& options, Headers& headers);
  CURLcode Run(const HttpRequestOptions& options, Transfer& t, bool& timedOut);

  CURLM* multi_ = nullptr;
  CURL* easy_ = nullptr;
  // Set for the whole of Run; a nested Perform or Disconnect reached through the message pump sees
  // it and is turned away.
  bool busy_ = false;
  bool cookies_ = false;  // the easy handle's cookie engine is on
  char errorBuffer_[CURL_ERROR_SIZE] = {};
};

void CurlHttpClient::Configure(const HttpCall& call, const HttpRequestOptions& options, Transfer& t,
                               Headers& headers) {
  // The reset clears every option left by the previous request, so each call starts from defaults.
  curl_easy_reset(easy_);
  // Cleared so that text from an earlier failure is never reported for this one.
  errorBuffer_[0] = '\0';
  curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errorBuffer_);
  curl_easy_setopt(easy_, CURLOPT_URL, call.url.c_str());
  curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
  // A maxRedirects of 0 turns following off. With 5, up to five redirects are followed, and a
  // sixth gives CURLE_TOO_MANY_REDIRECTS, which becomes Status.
  curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, options.maxRedirects > 0 ? 1L : 0L);
  curl_easy_setopt(easy_, CURLOPT_MAXREDIRS, static_cast<long>(options.maxRedirects));
  curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connectTimeoutMs));
  // This stops early when a declared length is too big; OnBody's check covers bodies sent without
  // a length.
  curl_easy_setopt(easy_, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBodyBytes));
  curl_easy_setopt(easy_, CURLOPT_USERAGENT, options.userAgent.c_str());
  curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(easy_, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(easy_, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(easy_, CURLOPT_PREREQFUNCTION, OnConnected);
  curl_easy_setopt(easy_, CURLOPT_PREREQDATA, &t);
  // The proxy is what the caller says, never one from the environment.
  curl_easy_setopt(easy_, CURLOPT_NOPROXY, "");
  // An empty host string means a direct connection.
  curl_easy_setopt(easy_, CURLOPT_PROXY, options.proxy.host.c_str());
  if (!options.proxy.host.empty()) {
    curl_easy_setopt(easy_, CURLOPT_PROXYPORT, static_cast<long>(options.proxy.port));
    if (!options.proxy.user.empty()) {
      curl_easy_setopt(easy_, CURLOPT_PROXYAUTH, static_cast<unsigned long>(CURLAUTH_BASIC));
      curl_easy_setopt(easy_, CURLOPT_PROXYUSERNAME, options.proxy.user.c_str());
      curl_easy_setopt(easy_, CURLOPT_PROXYPASSWORD, options.proxy.password.c_str());
    }
  }
  // The engine's store lives in the easy handle, which the client keeps (a
  // reset leaves the cookies). It is switched on once, by a cookie line that
  // sets nothing: switching it on by a file name adds to a list of files
  // that the next reset drops without freeing.
  if (call.keepCookies && !cookies_) {
    curl_easy_setopt(easy_, CURLOPT_COOKIELIST, "Set-Cookie:");
    cookies_ = true;
  }
  ConfigureBody(call, options, headers);
  // Set after ConfigureBody so that the "Expect:" line it adds is part of the list.
  curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers.get());
}

void CurlHttpClient::ConfigureBody(const HttpCall& call, const HttpRequestOptions& options, Headers& headers) {
  for (const auto& line : RequestHeaderLines(call, options)) headers.Add(line);
  if (!SendsBody(call)) {
    // NOBODY makes the HEAD request end at the headers instead of waiting for a body.
    if (call.method == "HEAD") curl_easy_setopt(easy_, CURLOPT_NOBODY, 1L);
    return;
  }
  headers.Add("Expect:");  // no 100-continue round trip
  curl_easy_setopt(easy_, CURLOPT_POST, 1L);
  // CURLOPT_POST supplies the body handling; other methods such as PUT keep it but send their own
  // verb.
  if (call.method != "POST") curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, call.method.c_str());
  // The size is given explicitly, so the body may contain zero bytes and is not measured as a C
  // string.
  curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(call.body.size()));
  curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, call.body.data());
}

CURLcode CurlHttpClient::Run(const HttpRequestOptions& options, Transfer& t, bool& timedOut) {
  const auto readTimeout = std::chrono::milliseconds(options.readTimeoutMs);
  // TotalTimeoutMs derives the overall limit from the options.
  const auto totalTimeout = std::chrono::milliseconds(static_cast<std::chrono::milliseconds::rep>(TotalTimeoutMs(options)));
  // The easy handle is added only for this run and removed at the end, so Configure can reset and
  // reuse it next time.
  curl_multi_add_handle(multi_, easy_);
  CURLcode result = CURLE_OK;
  for (;;) {
    int running = 0;
    // A failure of the multi interface itself is reported as a send error, which Classify turns
    // into Socket.
    if (curl_multi_perform(multi_, &running) != CURLM_OK) {
      result = CURLE_SEND_ERROR;
      break;
    }
    int left = 0;
    // Only one handle is ever added, so a DONE message is always this transfer's.
    if (CURLMsg* msg = curl_multi_info_read(multi_, &left); msg && msg->msg == CURLMSG_DONE) {
      result = msg->data.result;
      break;
    }
    // Lets the caller's user interface run between polls; re-entry into this client is blocked by
    // busy_.
    PumpMessages();
    const auto now = SteadyClock::now();
    // Nothing times out before the connection exists, because CURLOPT_CONNECTTIMEOUT_MS bounds
    // that phase. Example: with readTimeout 30000 ms and no callback for 31 s, the run ends as
    // timed out.
    if (t.connected && (now - t.lastActivity > readTimeout || now - t.connectedAt > totalTimeout)) {
      timedOut = true;
      result = CURLE_OPERATION_TIMEDOUT;
      break;
    }
    curl_multi_poll(multi_, nullptr, 0, kPollMs, nullptr);
  }
  curl_multi_remove_handle(multi_, easy_);
  return result;
}

HttpResponse CurlHttpClient::Perform(const HttpCall& call, const HttpRequestOptions& options) {
  HttpResponse response;
  if (busy_) {
    response.error = HttpError::Other;
    response.errorText = "Another request is running";
    return response;
  }
  // The handles are made lazily and kept across requests until Disconnect frees them.
  if (!multi_) multi_ = curl_multi_init();
  if (!easy_) easy_ = curl_easy_init();
  if (!multi_ || !easy_) {
    response.error = HttpError::Other;
    response.errorText = "The HTTP client could not be created";
    return response;
  }
  busy_ = true;
  Transfer t;
  t.maxBody = options.maxBodyBytes;
  Headers headers;
  Configure(call, options, t, headers);
  bool timedOut = false;
  const CURLcode code = Run(options, t, timedOut);
  // Cleared before the results are read, so Disconnect works again from here on.
  busy_ = false;

  long status = 0;
  curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
  response.status = static_cast<int>(status);
  response.error = Classify(code, t);
  // A completed transfer with status 400 or higher still fails; the status line, such as "HTTP/1.1
  // 404 Not Found", becomes the text.
  if (response.error == HttpError::None && status >= 400) {
    response.error = HttpError::Status;
    response.errorText = t.statusLine.empty() ? "HTTP status " + std::to_string(status) : t.statusLine;
  } else if (timedOut) {
    response.errorText = "Read timed out.";
  } else if (response.error == HttpError::TooLarge) {
    response.errorText = "Reply too large (more than " + std::to_string(options.maxBodyBytes) + " bytes)";
  } else if (response.error != HttpError::None) {
    response.errorText = errorBuffer_[0] ? errorBuffer_ : curl_easy_strerror(code);
  }
  // The body is returned only on success, but headers are always passed on.
  if (response.Ok()) response.body = std::move(t.body);
  response.headers = std::move(t.headers);
  char* effective = nullptr;
  curl_easy_getinfo(easy_, CURLINFO_EFFECTIVE_URL, &effective);
  // After redirects, the effective URL is the one that finally answered.
  response.url = effective ? effective : call.url;
  return response;
}

}  // namespace

std::unique_ptr<HttpClient> NewHttpClient() { return std::make_unique<CurlHttpClient>(); }

}  // namespace platform
