// The HTTP client over WinINet. WinINet's calls block, so a request runs on
// a worker thread while the caller's thread pumps the message queue and
// keeps the time-outs. A request past its time is ended by closing its
// session handle; the caller then returns at once and leaves the worker to
// end on its own (its blocked call ends by WinINet's own time-out at the
// latest), as it does when closing the handles outlasts the request: Wine's
// WinINet reads what is left of a body before it closes.
#include "platform/http_client.hpp"

#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/http_headers.hpp"
#include "platform/message_pump.hpp"
#include "platform/win32/wide.hpp"

namespace platform {
namespace {

using SteadyClock = std::chrono::steady_clock;
using win32::Narrow;
using win32::Widen;

constexpr auto kPoll = std::chrono::milliseconds(10);
constexpr DWORD kReadChunk = 16 * 1024;
constexpr auto kWorkerGrace = std::chrono::seconds(1);

std::int64_t Now() { return SteadyClock::now().time_since_epoch().count(); }
std::chrono::milliseconds Since(std::int64_t then) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::duration(Now() - then));
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

std::string Base64(const std::string& bytes) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::uint32_t n = static_cast<unsigned char>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 2]);
    out += kDigits[(n >> 18) & 63];
    out += kDigits[(n >> 12) & 63];
    out += i + 1 < bytes.size() ? kDigits[(n >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kDigits[n & 63] : '=';
  }
  return out;
}

// A cookie of the client's own store (WinINet's store is the user's, shared
// by every program, so the client keeps its cookies apart).
struct Cookie {
  std::string domain;  // lower case; the host that set it unless it named a domain
  std::string name, value;
};

bool DomainMatches(const std::string& host, const std::string& domain) {
  return host == domain ||
         (host.size() > domain.size() && host.compare(host.size() - domain.size(), domain.size(), domain) == 0 &&
          host[host.size() - domain.size() - 1] == '.');
}

// Takes the Set-Cookie lines of a reply from `host` into the store: a cookie
// replaces one of the same name and domain; Max-Age 0 (or less) removes it.
void TakeCookies(const std::string& headers, const std::string& host, std::vector<Cookie>& store) {
  for (const auto& line : HeaderLines(headers)) {
    const auto colon = line.find(':');
    if (colon == std::string::npos || Lower(line.substr(0, colon)) != "set-cookie") continue;
    Cookie cookie;
    cookie.domain = host;
    bool remove = false;
    std::size_t at = colon + 1;
    for (bool first = true; at <= line.size(); first = false) {
      std::size_t end = line.find(';', at);
      if (end == std::string::npos) end = line.size();
      std::string part = line.substr(at, end - at);
      at = end + 1;
      const auto trim = [](std::string s) {
        const auto b = s.find_first_not_of(" \t");
        const auto e = s.find_last_not_of(" \t");
        return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
      };
      const auto equals = part.find('=');
      const std::string key = trim(part.substr(0, equals));
      const std::string value = equals == std::string::npos ? "" : trim(part.substr(equals + 1));
      if (first) {
        cookie.name = key;
        cookie.value = value;
      } else if (Lower(key) == "domain" && !value.empty()) {
        const std::string domain = Lower(value[0] == '.' ? value.substr(1) : value);
        if (DomainMatches(host, domain)) cookie.domain = domain;  // never a cookie for another site
      } else if (Lower(key) == "max-age") {
        remove = !value.empty() && (value[0] == '-' || value.find_first_not_of('0') == std::string::npos);
      }
    }
    if (cookie.name.empty()) continue;
    std::erase_if(store, [&](const Cookie& c) { return c.name == cookie.name && c.domain == cookie.domain; });
    if (!remove) store.push_back(cookie);
  }
}

std::string CookieLine(const std::string& host, const std::vector<Cookie>& store) {
  std::string line;
  for (const auto& c : store) {
    if (!DomainMatches(host, c.domain)) continue;
    line += (line.empty() ? "Cookie: " : "; ") + c.name + "=" + c.value;
  }
  return line;
}

std::string ErrorText(DWORD code) {
  const char* text = "WinINet error";
  switch (code) {
    case ERROR_INTERNET_TIMEOUT: text = "The operation timed out"; break;
    case ERROR_INTERNET_NAME_NOT_RESOLVED: text = "The server name could not be resolved"; break;
    case ERROR_INTERNET_CANNOT_CONNECT: text = "Could not connect to the server"; break;
    case ERROR_INTERNET_CONNECTION_ABORTED: text = "The connection was aborted"; break;
    case ERROR_INTERNET_CONNECTION_RESET: text = "The connection was reset"; break;
    case ERROR_HTTP_INVALID_SERVER_RESPONSE: text = "The server's reply was not HTTP"; break;
    case ERROR_INTERNET_INVALID_URL: text = "The address is not valid"; break;
    case ERROR_INTERNET_UNRECOGNIZED_SCHEME: text = "Unsupported protocol"; break;
    case ERROR_INTERNET_OPERATION_CANCELLED: text = "The request was cancelled"; break;
    default: break;
  }
  return std::string(text) + " (" + std::to_string(code) + ")";
}

// One request as the worker carries it out, and what it found.
struct Job {
  HttpCall call;
  HttpRequestOptions options;
  bool cookies = false;  // send and take cookies
  std::vector<Cookie> store;  // the client's, taken back when the request ends in time

  HttpResponse response;
  DWORD lastError = 0;  // the failing WinINet call's error
  bool tooLarge = false;
  bool tooManyRedirects = false;
  std::string statusLine;

  // Shared with the waiting caller.
  std::mutex mutex;
  std::condition_variable changed;
  bool done = false;      // the results above are final
  bool aborted = false;   // the caller gave up before that and closed the session
  bool finished = false;  // the worker closed its handles and ends
  HINTERNET session = nullptr;
  std::vector<HINTERNET> handles;  // the session's children, closed by the worker at its end

  // A child handle of the session, kept for the worker to close at its end.
  HINTERNET Keep(HINTERNET handle) {
    std::lock_guard lock(mutex);
    if (handle) handles.push_back(handle);
    return handle;
  }
  std::atomic<bool> connected{false};
  std::atomic<std::int64_t> connectedAt{0}, lastActivity{0};

  void Activity() {
    const auto now = Now();
    lastActivity = now;
    if (!connected.exchange(true)) connectedAt = now;
  }
};

void CALLBACK OnStatus(HINTERNET, DWORD_PTR context, DWORD status, LPVOID, DWORD) {
  auto* job = reinterpret_cast<Job*>(context);
  if (!job) return;
  switch (status) {
    case INTERNET_STATUS_CONNECTED_TO_SERVER:
    case INTERNET_STATUS_REQUEST_SENT:
    case INTERNET_STATUS_RECEIVING_RESPONSE:
    case INTERNET_STATUS_RESPONSE_RECEIVED: job->Activity(); break;
    default: break;
  }
}

struct Address {
  bool secure = false;
  std::wstring host, path;
  INTERNET_PORT port = 0;
};

bool Crack(const std::wstring& url, Address& out) {
  URL_COMPONENTSW parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwSchemeLength = parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength = 1;
  if (!InternetCrackUrlW(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts)) return false;
  if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) {
    SetLastError(ERROR_INTERNET_UNRECOGNIZED_SCHEME);
    return false;
  }
  out.secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
  out.host.assign(parts.lpszHostName, parts.dwHostNameLength);
  out.port = parts.nPort;
  out.path.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
  if (parts.lpszExtraInfo) out.path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (out.path.empty()) out.path = L"/";
  return true;
}

std::wstring Combine(const std::wstring& base, const std::wstring& relative) {
  DWORD length = 0;
  InternetCombineUrlW(base.c_str(), relative.c_str(), nullptr, &length, ICU_NO_ENCODE);
  std::wstring out(length + 1, L'\0');
  length = static_cast<DWORD>(out.size());
  if (!InternetCombineUrlW(base.c_str(), relative.c_str(), out.data(), &length, ICU_NO_ENCODE)) return relative;
  out.resize(length);
  return out;
}

std::wstring QueryText(HINTERNET request, DWORD what) {
  DWORD bytes = 0;
  HttpQueryInfoW(request, what, nullptr, &bytes, nullptr);
  if (bytes == 0) return {};
  std::wstring text(bytes / sizeof(wchar_t) + 1, L'\0');
  if (!HttpQueryInfoW(request, what, text.data(), &bytes, nullptr)) return {};
  text.resize(bytes / sizeof(wchar_t));
  return text;
}

// WinINet's own time-outs, which end a blocked call of a worker whose
// caller gave up (set on the request too: Wine's requests do not take the
// session's). The caller keeps the read time-out; WinINet's comes a little
// later, so that the caller's verdict is the one that counts.
void SetTimeouts(HINTERNET handle, const HttpRequestOptions& options) {
  constexpr DWORD kBackstopMs = 1000;
  DWORD connect = options.connectTimeoutMs;
  DWORD read = options.readTimeoutMs > MAXDWORD - kBackstopMs ? MAXDWORD : options.readTimeoutMs + kBackstopMs;
  InternetSetOptionW(handle, INTERNET_OPTION_CONNECT_TIMEOUT, &connect, sizeof connect);
  InternetSetOptionW(handle, INTERNET_OPTION_RECEIVE_TIMEOUT, &read, sizeof read);
  InternetSetOptionW(handle, INTERNET_OPTION_SEND_TIMEOUT, &read, sizeof read);
  InternetSetOptionW(handle, INTERNET_OPTION_DATA_RECEIVE_TIMEOUT, &read, sizeof read);
}

bool IsRedirect(int status) { return status == 301 || status == 302 || status == 303 || status == 307 || status == 308; }

// One exchange with the server at `url`. Fills the status, the status line
// and the headers, and the body of a reply that is neither an error nor a
// redirect to follow. False on a failed WinINet call (its error in
// job.lastError) or a body over the cap.
bool Exchange(Job& job, const std::wstring& url, const std::string& method, const std::string& body) {
  const auto fail = [&] {
    job.lastError = GetLastError();
    return false;
  };
  Address address;
  if (!Crack(url, address)) return fail();
  const auto context = reinterpret_cast<DWORD_PTR>(&job);
  HINTERNET session;
  {
    std::lock_guard lock(job.mutex);
    if (job.aborted) return SetLastError(ERROR_INTERNET_OPERATION_CANCELLED), fail();
    session = job.session;
  }
  HINTERNET connection = job.Keep(InternetConnectW(session, address.host.c_str(), address.port, nullptr, nullptr,
                                                   INTERNET_SERVICE_HTTP, 0, context));
  if (!connection) return fail();
  DWORD flags = INTERNET_FLAG_NO_AUTO_REDIRECT | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_RELOAD |
                INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_NO_UI | INTERNET_FLAG_NO_AUTH;
  if (address.secure) flags |= INTERNET_FLAG_SECURE;
  const std::wstring verb = Widen(method);
  HINTERNET request = job.Keep(HttpOpenRequestW(connection, verb.c_str(), address.path.c_str(), L"HTTP/1.1", nullptr,
                                                nullptr, flags, context));
  if (!request) return fail();
  SetTimeouts(request, job.options);

  HttpCall hop = job.call;
  hop.method = method;
  auto lines = RequestHeaderLines(hop, job.options);
  // The session ends with the request; a connection left open would only
  // keep the server waiting.
  if (HeaderValue(hop.headers, "Connection").empty() &&
      std::none_of(job.options.headers.begin(), job.options.headers.end(),
                   [](const auto& h) { return Lower(h.first) == "connection"; }))
    lines.push_back("Connection: close");
  const HttpProxy& proxy = job.options.proxy;
  if (!proxy.host.empty() && !proxy.user.empty()) {
    if (address.secure) {
      // The tunnel's CONNECT carries the credentials; a header of ours would
      // go inside the tunnel to the server.
      const std::wstring user = Widen(proxy.user), password = Widen(proxy.password);
      InternetSetOptionW(request, INTERNET_OPTION_PROXY_USERNAME, const_cast<wchar_t*>(user.c_str()),
                         static_cast<DWORD>(user.size()));
      InternetSetOptionW(request, INTERNET_OPTION_PROXY_PASSWORD, const_cast<wchar_t*>(password.c_str()),
                         static_cast<DWORD>(password.size()));
    } else {
      lines.push_back("Proxy-Authorization: Basic " + Base64(proxy.user + ":" + proxy.password));
    }
  }
  if (job.cookies) {
    const std::string line = CookieLine(Lower(Narrow(address.host)), job.store);
    if (!line.empty()) lines.push_back(line);
  }
  for (const auto& line : lines) {
    const std::wstring wide = Widen(line + "\r\n");
    HttpAddRequestHeadersW(request, wide.c_str(), static_cast<DWORD>(wide.size()),
                           HTTP_ADDREQ_FLAG_ADD | HTTP_ADDREQ_FLAG_REPLACE);
  }
  const bool withBody = SendsBody(hop);
  if (!HttpSendRequestW(request, nullptr, 0, withBody ? const_cast<char*>(body.data()) : nullptr,
                        withBody ? static_cast<DWORD>(body.size()) : 0))
    return fail();
  job.Activity();

  DWORD status = 0, size = sizeof status;
  HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr);
  job.response.status = static_cast<int>(status);
  // The raw headers: the status line, the header lines, an empty line.
  const std::string raw = Narrow(QueryText(request, HTTP_QUERY_RAW_HEADERS_CRLF));
  const auto firstEnd = raw.find("\r\n");
  job.statusLine = raw.substr(0, firstEnd);
  job.response.headers.clear();
  if (firstEnd != std::string::npos)
    for (const auto& line : HeaderLines(raw.substr(firstEnd + 2))) job.response.headers += line + "\r\n";
  if (job.cookies) TakeCookies(job.response.headers, Lower(Narrow(address.host)), job.store);
  const bool followed = job.options.maxRedirects > 0 && IsRedirect(job.response.status) &&
                        !HeaderValue(job.response.headers, "Location").empty();
  if (method == "HEAD" || job.response.status >= 400 || followed) return true;

  const std::string length = HeaderValue(job.response.headers, "Content-Length");
  if (!length.empty() && length.find_first_not_of("0123456789") == std::string::npos &&
      (length.size() > 19 || std::stoull(length) > job.options.maxBodyBytes)) {
    job.tooLarge = true;
    return false;
  }
  std::string& received = job.response.body;
  received.clear();
  char buffer[kReadChunk];
  for (;;) {
    // A read returns only once its buffer is full, so it asks for what has
    // come: the activity of a slow but steady server is seen as it comes.
    DWORD available = 0, read = 0;
    if (!InternetQueryDataAvailable(request, &available, 0, 0)) return fail();
    if (available == 0) return true;
    if (!InternetReadFile(request, buffer, std::min<DWORD>(available, sizeof buffer), &read)) return fail();
    if (read == 0) return true;
    job.Activity();
    if (received.size() + read > job.options.maxBodyBytes) {
      job.tooLarge = true;
      return false;
    }
    received.append(buffer, read);
  }
}

// The whole request on the worker thread: the exchanges of its redirects.
void Work(const std::shared_ptr<Job>& shared) {
  Job& job = *shared;
  std::wstring url = Widen(job.call.url);
  std::string method = job.call.method, body = job.call.body;
  const int maxRedirects = std::max(job.options.maxRedirects, 0);
  for (int redirects = 0;; ++redirects) {
    if (!Exchange(job, url, method, body)) break;
    job.response.url = Narrow(url);
    const std::string location = HeaderValue(job.response.headers, "Location");
    if (maxRedirects == 0 || !IsRedirect(job.response.status) || location.empty()) break;
    if (redirects >= maxRedirects) {
      job.tooManyRedirects = true;
      break;
    }
    url = Combine(url, Widen(location));
    // As browsers do: a form posted to 301, 302 or 303 is fetched by GET.
    const int s = job.response.status;
    if ((s == 303 && method != "HEAD") || ((s == 301 || s == 302) && method == "POST")) {
      method = "GET";
      body.clear();
    }
  }
  {
    std::lock_guard lock(job.mutex);
    job.done = true;
  }
  job.changed.notify_all();
  // After the results: closing may take long (see the file's head). When
  // the caller gave up, it closed the session and with it every child.
  // The caller no longer aborts once the results are final, so the flag
  // stays as read here; the lock is not held while closing.
  bool aborted;
  {
    std::lock_guard lock(job.mutex);
    aborted = job.aborted;
  }
  if (!aborted) {
    for (auto h = job.handles.rbegin(); h != job.handles.rend(); ++h) InternetCloseHandle(*h);
    InternetCloseHandle(job.session);
  }
  {
    std::lock_guard lock(job.mutex);
    job.finished = true;
  }
  job.changed.notify_all();
}

HttpError Classify(DWORD code, bool proxied, bool connected) {
  switch (code) {
    case ERROR_INTERNET_TIMEOUT: return connected ? HttpError::Timeout : HttpError::Connect;
    case ERROR_INTERNET_NAME_NOT_RESOLVED:
    case ERROR_INTERNET_CANNOT_CONNECT: return proxied ? HttpError::Proxy : HttpError::Connect;
    case ERROR_INTERNET_CONNECTION_ABORTED:
    case ERROR_INTERNET_CONNECTION_RESET:
    case ERROR_HTTP_INVALID_SERVER_RESPONSE:
    case ERROR_INTERNET_INCORRECT_HANDLE_STATE: return HttpError::Socket;
    default: return HttpError::Other;
  }
}

class WinInetHttpClient final : public CallHttpClient {
 public:
  // Every request has a session of its own, so only the cookies are kept.
  void Disconnect() override {
    if (busy_) return;  // the running request ends on its own
    cookies_.clear();
    keepCookies_ = false;
  }

 private:
  HttpResponse Perform(const HttpCall& call, const HttpRequestOptions& options) override;
  bool busy_ = false;
  bool keepCookies_ = false;
  std::vector<Cookie> cookies_;
};

HINTERNET OpenSession(const HttpRequestOptions& options) {
  const std::wstring wideAgent = Widen(options.userAgent);
  const wchar_t* agent = wideAgent.empty() ? nullptr : wideAgent.c_str();  // none rather than an empty one
  HINTERNET session;
  if (options.proxy.host.empty()) {
    session = InternetOpenW(agent, INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
  } else {
    const std::wstring proxy = Widen(options.proxy.host + ":" + std::to_string(options.proxy.port));
    // "<-loopback>": a proxy on this machine's own addresses is used too,
    // where the system would go round it.
    session = InternetOpenW(agent, INTERNET_OPEN_TYPE_PROXY, proxy.c_str(), L"<-loopback>", 0);
  }
  if (!session) return nullptr;
  SetTimeouts(session, options);
  InternetSetStatusCallbackW(session, OnStatus);
  return session;
}

HttpResponse WinInetHttpClient::Perform(const HttpCall& call, const HttpRequestOptions& options) {
  HttpResponse response;
  if (busy_) {
    response.error = HttpError::Other;
    response.errorText = "Another request is running";
    return response;
  }
  auto shared = std::make_shared<Job>();
  Job& job = *shared;
  job.call = call;
  job.options = options;
  if (call.keepCookies) keepCookies_ = true;
  job.cookies = keepCookies_;
  job.store = cookies_;
  job.session = OpenSession(options);
  if (!job.session) {
    response.error = HttpError::Other;
    response.errorText = "The HTTP client could not be created";
    return response;
  }
  busy_ = true;
  const auto started = Now();
  const auto readTimeout = std::chrono::milliseconds(options.readTimeoutMs);
  const auto totalTimeout = std::chrono::milliseconds(static_cast<std::chrono::milliseconds::rep>(TotalTimeoutMs(options)));
  // WinINet keeps the connect time-out itself; this is the backstop.
  const auto connectTimeout = std::chrono::milliseconds(options.connectTimeoutMs) + std::chrono::seconds(1);
  bool timedOut = false, connectTimedOut = false;
  std::thread worker(Work, shared);
  for (;;) {
    PumpMessages();
    std::unique_lock lock(job.mutex);
    if (job.changed.wait_for(lock, kPoll, [&] { return job.done; })) break;
    const bool late = job.connected ? Since(job.lastActivity) > readTimeout || Since(job.connectedAt) > totalTimeout
                                    : Since(started) > connectTimeout;
    if (!late) continue;
    timedOut = job.connected;
    connectTimedOut = !job.connected;
    job.aborted = true;
    lock.unlock();
    // Ends the worker's blocked call where WinINet can.
    InternetCloseHandle(job.session);
    break;
  }
  // A worker that ends soon is joined; one still closing is left to end on its own.
  {
    std::unique_lock lock(job.mutex);
    for (auto waited = SteadyClock::now(); !job.finished && SteadyClock::now() - waited < kWorkerGrace;) {
      lock.unlock();
      PumpMessages();
      lock.lock();
      job.changed.wait_for(lock, kPoll, [&] { return job.finished; });
    }
    if (job.finished) {
      lock.unlock();
      worker.join();
    } else {
      worker.detach();
    }
  }
  busy_ = false;
  if (timedOut || connectTimedOut) {
    response.error = timedOut ? HttpError::Timeout : options.proxy.host.empty() ? HttpError::Connect : HttpError::Proxy;
    response.errorText = timedOut ? "Read timed out." : ErrorText(ERROR_INTERNET_TIMEOUT);
    return response;
  }
  // Done: the results are the worker's last writes, made before it said so.
  cookies_ = std::move(job.store);
  response.status = job.response.status;
  response.headers = std::move(job.response.headers);
  response.url = job.response.url.empty() ? call.url : job.response.url;
  const bool proxied = !options.proxy.host.empty();
  if (job.tooLarge) {
    response.error = HttpError::TooLarge;
    response.errorText = "Reply too large (more than " + std::to_string(options.maxBodyBytes) + " bytes)";
  } else if (job.lastError) {
    // A connection WinINet dropped after a silence as long as the read time-out timed out.
    const bool silent = job.connected && Since(job.lastActivity) >= readTimeout;
    response.error = silent ? HttpError::Timeout : Classify(job.lastError, proxied, job.connected);
    response.errorText = response.error == HttpError::Timeout ? "Read timed out." : ErrorText(job.lastError);
  } else if (job.tooManyRedirects) {
    response.error = HttpError::Status;
    response.errorText = "Maximum (" + std::to_string(options.maxRedirects) + ") redirects followed";
  } else if (response.status >= 400) {
    response.error = HttpError::Status;
    response.errorText = job.statusLine.empty() ? "HTTP status " + std::to_string(response.status) : job.statusLine;
  }
  if (response.Ok()) response.body = std::move(job.response.body);
  return response;
}

}  // namespace

std::unique_ptr<HttpClient> NewHttpClient() { return std::make_unique<WinInetHttpClient>(); }

}  // namespace platform
