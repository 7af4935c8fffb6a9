/*
 * Configures and runs the plug-in's single HTTP client. The proxy comes from the [Proxy] settings
 * or from the system's Internet settings, and the fixed headers and User-Agent are rebuilt
 * whenever the proxy changes. Each request adds a Host header when a valid one was set.
 * HttpRequest and FetchFile turn responses into "OK" or "NG" result texts, and ApplyProxySettings
 * loads the settings into the process-wide client.
 */
#include "plugin/core/http_request.hpp"

#include <algorithm>
#include <cctype>

#include "platform/files.hpp"
#include "platform/registry.hpp"
#include "plugin/core/log.hpp"
#include "plugin/core/log_banner.hpp"
#include "plugin/core/process_object.hpp"
#include "plugin/core/process_state.hpp"
#include "plugin/core/settings_store.hpp"
#include "plugin/core/text.hpp"

namespace sparrel {
namespace {

platform::HttpRequestOptions FixedOptions() {
  platform::HttpRequestOptions o;
  o.headers = {{"Connection", "close"},
               {"Accept", "text/html, */*"},
               {"Accept-Language", "ja"},
               {"Content-Language", "ja"},
               {"Content-Type", "text/html, *.*"}};
  o.userAgent = PluginUserAgent();
  o.maxRedirects = 1;
  return o;
}

int PortNumber(const std::string& text) {
  const long long port = ToInteger(text);
  // A port text outside 0 to 65535, such as "70000", raises ConversionError naming that text.
  if (port < 0 || port > 65535) throw ConversionError("'" + text + "' is not a valid port number");
  return static_cast<int>(port);
}

}  // namespace

SystemProxy ParseSystemProxy(std::string_view value) {
  std::string text(value);
  if (text.empty()) return {};
  // For "http=p:8080;ftp=f:21", the text after "http=" is cut at ";" and split at ":", giving
  // address "p" and port "8080"; a text "p" alone gives port "p".
  if (const auto http = text.find("http="); http != std::string::npos) text = text.substr(http + 5);
  if (const auto semicolon = text.find(';'); semicolon != std::string::npos) text.resize(semicolon);
  const auto colon = text.find(':');
  if (colon == std::string::npos) return {"", text};
  return {text.substr(0, colon), text.substr(colon + 1)};
}

SystemProxy ReadSystemProxy() {
  const auto value = platform::RegistryRead(platform::Hive::CurrentUser,
                                            "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings",
                                            "ProxyServer");
  return ParseSystemProxy(value.value_or(""));
}

platform::HttpProxy ResolveProxy(const ProxySettings& proxy, const SystemProxy& system) {
  platform::HttpProxy result;
  // Any value other than "On" returns an empty proxy without checking the port text.
  if (proxy.use != "On") return result;
  std::string address = proxy.address, port = proxy.port;
  // The system's values win only when at least one of them is set; an empty system setting keeps
  // the stored address and port.
  if (proxy.useIeProxy && (!system.address.empty() || !system.port.empty())) {
    address = system.address;
    port = system.port;
  }
  result.port = PortNumber(port);
  result.host = address;
  result.user = proxy.user;
  // A password is passed only together with a user name.
  if (!result.user.empty()) result.password = proxy.pass;
  return result;
}

std::string PluginUserAgent() {
  return std::string("Mozilla/4.0 (compatible; K2 Plug-in Sparrel Ver.") + kPluginVersion + ")";
}

PluginHttpClient::PluginHttpClient(std::unique_ptr<platform::HttpClient> client)
    : client_(std::move(client)), options_(FixedOptions()) {}

void PluginHttpClient::ApplyProxy(const platform::HttpProxy& proxy) {
  // The read time-out and the body limit are carried over the rebuild, while the headers go back
  // to the fixed list.
  const auto timeout = options_.readTimeoutMs;
  const auto maxBody = options_.maxBodyBytes;
  options_ = FixedOptions();
  options_.readTimeoutMs = timeout;
  options_.maxBodyBytes = maxBody;
  options_.proxy = proxy;
  // The no-cache header is sent only when requests go through a proxy.
  if (!proxy.host.empty()) options_.headers.emplace_back("Pragma", "no-cache");
}

namespace {
// A host name or address with an optional port: nothing that could end the
// header line or add another.
bool IsHostValue(std::string_view host) {
  return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_' || c == ':' || c == '[' ||
           c == ']';
  });
}
}  // namespace

platform::HttpRequestOptions PluginHttpClient::RequestOptions() const {
  // An empty or malformed Host value sends the stored options as they are. Otherwise a copy gets
  // the header, so options_ never collects Host entries.
  if (!IsHostValue(requestHost_)) return options_;
  auto options = options_;
  options.headers.emplace_back("Host", requestHost_);
  return options;
}

std::string FailureText(const platform::HttpResponse& response, std::string_view unknown) {
  using platform::HttpError;
  switch (response.error) {
    case HttpError::Status:
    case HttpError::Connect:
    case HttpError::Proxy:
    case HttpError::Socket:
    case HttpError::Timeout:
    // These error kinds give "NG" and the error text; every other kind gets the caller's `unknown`
    // text.
    case HttpError::TooLarge: return "NG" + response.errorText;
    default: return std::string(unknown);
  }
}

std::string PluginHttpClient::FetchFile(const std::string& url, const std::string& name, const BodyCheck& check,
                                        std::string& body) {
  auto response = Get(url);
  // A failed request returns before `check` runs, so `check` only sees bodies of successful
  // responses.
  if (!response.Ok()) return FailureText(response);
  Log(" [HTTPReq]Get and File");
  if (check) {
    if (const auto refused = check(response.body)) {
      Log(" [HTTPReq]Refused " + name + ": " + *refused);
      return "NG" + *refused;
    }
  }
  body = std::move(response.body);
  return "OK";
}

std::string PluginHttpClient::HttpRequest(const std::string& method, const std::string& address,
                                          const std::string& path, const std::string& targetFile,
                                          const BodyCheck& check) {
  Log(" [HTTPReq]BodyStart");
  // Only "Get" is served; any other method answers "NG any" without sending a request.
  if (method != "Get") return "NG any";
  if (targetFile.empty()) {
    auto response = Get(address + path);
    if (!response.Ok()) return FailureText(response);
    Log(" [HTTPReq]GetData " + response.body);
    return "OK" + response.body;
  }
  std::string body;
  // FetchFile's failure text is passed on unchanged, and the file is written only after `check`
  // accepted the body.
  if (const std::string result = FetchFile(address + path, targetFile, check, body); result != "OK") return result;
  if (!platform::WriteFileAtomic(targetFile, body)) {
    Log(" [HTTPReq]SaveToFile Error " + targetFile);
    return "NG any";
  }
  Log(" [HTTPReq]SaveToFile " + targetFile);
  return "OK";
}

PluginHttpClient& HttpClient() { return ProcessObject<PluginHttpClient>::Current(); }

void ApplyProxySettings() {
  auto& s = CurrentSettings();
  // The [Proxy] values are read again from the settings file unless firstBootAbsent is set, in
  // which case those in memory are used.
  if (!s.firstBootAbsent) s.proxy = ReadProxySettings(platform::Profile::Load(SettingsPath()));
  // The registry is read only when the proxy is on and UseIEProxy is set.
  const SystemProxy system = s.proxy.use == "On" && s.proxy.useIeProxy ? ReadSystemProxy() : SystemProxy{};
  auto& http = HttpClient();
  // A bad port raises ConversionError inside ResolveProxy, so the client's proxy and body limit
  // stay as they were.
  http.ApplyProxy(ResolveProxy(s.proxy, system));
  http.SetMaxBodyBytes(s.service.httpMaxSize);
}

}  // namespace sparrel
