// The plug-in's one HTTP client. Every request carries the same fixed
// settings (headers, no cookies, at most one redirect, the plug-in's
// User-Agent); the proxy is brought up to date before each use, and the read
// time-out and the largest accepted body are set per request by the callers.
// HttpRequest turns every outcome of a download into a result text: "OK"
// followed by the body (just "OK" when the body went to a file), or "NG"
// followed by what went wrong.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/http_client.hpp"
#include "plugin/core/settings.hpp"

namespace sparrel {

// The system's proxy setting: address and port texts.
struct SystemProxy {
  std::string address, port;
};
// The "ProxyServer" value of the system's Internet settings: an "http="
// entry wins over the others of a "proto=host:port;..." list; without ":"
// the whole text is the port.
SystemProxy ParseSystemProxy(std::string_view value);
// Reads that value from the current user's Internet settings.
SystemProxy ReadSystemProxy();

// The client's proxy from the [Proxy] values. With UseIEProxy the system's
// address and port replace the stored ones (as the dialog's fields do when
// the system setting is read into them). Raises ConversionError when the
// port is not a number from 0 to 65535.
platform::HttpProxy ResolveProxy(const ProxySettings& proxy, const SystemProxy& system);

std::string PluginUserAgent();

// Checks a downloaded body before it replaces a file; answers the reason for
// refusing it, or nothing when it is acceptable.
using BodyCheck = std::function<std::optional<std::string>(const std::string& body)>;

class PluginHttpClient {
 public:
  PluginHttpClient() : PluginHttpClient(platform::NewHttpClient()) {}
  explicit PluginHttpClient(std::unique_ptr<platform::HttpClient> client);
  // Replaces the system's client (tests: a scripted one).
  void UseClient(std::unique_ptr<platform::HttpClient> client) { client_ = std::move(client); }

  // Proxy and User-Agent for the following requests (ApplyProxySettings).
  void ApplyProxy(const platform::HttpProxy& proxy);
  void SetReadTimeout(std::uint32_t ms) { options_.readTimeoutMs = ms; }
  std::uint32_t ReadTimeout() const { return options_.readTimeoutMs; }
  // 0: the platform's default (platform::TotalTimeoutMs).
  void SetTotalTimeout(std::uint32_t ms) { options_.totalTimeoutMs = ms; }
  // The Host value of the following requests, when it differs from the
  // address's host (a registration names the service's host); empty: the
  // address's. A value that is no host name is not sent.
  void SetRequestHost(std::string host) { requestHost_ = std::move(host); }
  void SetMaxBodyBytes(std::uint64_t bytes) { options_.maxBodyBytes = bytes; }
  std::uint64_t MaxBodyBytes() const { return options_.maxBodyBytes; }
  const platform::HttpRequestOptions& Options() const { return options_; }

  platform::HttpResponse Get(const std::string& url) {
    const Running running(running_);
    return client_->Get(url, RequestOptions());
  }
  // A form post (Combz reports); the body is already form-encoded.
  platform::HttpResponse PostForm(const std::string& url, const std::string& body) {
    const Running running(running_);
    return client_->PostForm(url, body, RequestOptions());
  }
  // True while a request waits for its reply (the mail client's messages are
  // pumped meanwhile, so other work can come in): a second request now fails.
  bool RequestRunning() const { return running_ > 0; }
  void Disconnect() { client_->Disconnect(); }

  // GET of address + path. With a target file the body replaces that file
  // (written to a temporary file and renamed, so a failure never leaves a
  // truncated file) after `check` accepted it, and the result is "OK";
  // without one the result is "OK" + the body. Failures give "NG" + the
  // error's text, or "NG any" for errors of no known kind. `method` is "Get".
  std::string HttpRequest(const std::string& method, const std::string& address, const std::string& path,
                          const std::string& targetFile = "", const BodyCheck& check = {});
  // The same GET of a file kept in memory for its caller to save: "OK" with
  // the checked body in `body`, or the failure. `name` names it in the log.
  std::string FetchFile(const std::string& url, const std::string& name, const BodyCheck& check, std::string& body);

 private:
  struct Running {
    explicit Running(int& count) : count_(count) { ++count_; }
    ~Running() { --count_; }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
    int& count_;
  };

  platform::HttpRequestOptions RequestOptions() const;

  std::unique_ptr<platform::HttpClient> client_;
  platform::HttpRequestOptions options_;
  std::string requestHost_;
  int running_ = 0;
};

// The result text of a failed request: "NG" + the error's text, or
// `unknown` for an error of no known kind.
std::string FailureText(const platform::HttpResponse& response, std::string_view unknown = "NG any");

// The plug-in's one client (a process object, made with the forms).
PluginHttpClient& HttpClient();

// ApplyProxySettings: brings the client's proxy, User-Agent and body limit up
// to date. Unless this is the first start of this version, [Proxy] is read
// again from "Sparrel.ini"; with UseIEProxy the system's proxy address and
// port are taken. Raises ConversionError for a port that is not a number.
void ApplyProxySettings();

}  // namespace sparrel
