// Our own small browser core: each navigation is queued on the message pump
// and, when it runs, fetched through the platform's HTTP client with a
// cookie store that lives as long as the browser, its redirects followed as
// a desktop browser follows them, and the reply parsed into an HtmlPage.
// Whatever fails ends in an error page, and documentComplete still fires.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>

#include "platform/browser.hpp"
#include "platform/html_page.hpp"
#include "platform/message_pump.hpp"

namespace platform {
namespace {

using SteadyClock = std::chrono::steady_clock;

// Bounds of one navigation: the hops of a redirect chain, and the largest
// document (a page, not a download: the parser's work grows with it).
constexpr int kMaxRedirects = 10;
constexpr std::uint64_t kMaxDocumentBytes = 8ull << 20;
constexpr long kProgressMax = 1000;

bool WebAddress(const std::string& url) {
  std::string scheme = url.substr(0, url.find(':'));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  return url.find(':') != std::string::npos && (scheme == "http" || scheme == "https");
}

std::string HttpErrorText(const HttpResponse& r) {
  switch (r.error) {
    case HttpError::Status: return "サーバーがエラーを返しました: " + r.errorText;
    case HttpError::Connect: return "サーバーに接続できませんでした: " + r.errorText;
    case HttpError::Proxy: return "プロキシに接続できませんでした: " + r.errorText;
    case HttpError::Timeout: return "サーバーの応答が時間内に終わりませんでした。";
    case HttpError::TooLarge: return "ページが大きすぎます: " + r.errorText;
    default: return "ページを読み込めませんでした: " + r.errorText;
  }
}

bool IsRedirect(int status) { return status == 301 || status == 302 || status == 303 || status == 307 || status == 308; }

class BrowserCore final : public Browser {
 public:
  explicit BrowserCore(const HttpRequestOptions& options) : options_(options), client_(NewHttpClient()) {
    options_.maxRedirects = 0;  // followed here, hop by hop
    options_.maxBodyBytes = std::min<std::uint64_t>(options_.maxBodyBytes, kMaxDocumentBytes);
  }
  ~BrowserCore() override { *alive_ = false; }
  BrowserCore(const BrowserCore&) = delete;
  BrowserCore& operator=(const BrowserCore&) = delete;

  void Navigate(const BrowserRequest& request) override {
    pending_ = request;
    PostRun();
  }
  bool Busy() const override { return pending_.has_value() || fetching_; }

  std::string Url() const override { return url_; }
  std::string Title() const override { return page_.title; }
  std::string BodyInnerHtml() const override { return page_.innerHtml; }
  std::string BodyOuterHtml() const override { return page_.outerHtml; }
  std::string Text() const override { return page_.text; }
  std::vector<BrowserLink> Links() const override { return page_.links; }
  std::vector<BrowserForm> Forms() const override { return page_.forms; }

  bool FollowLink(std::size_t index) override {
    if (index >= page_.links.size()) return false;
    Navigate({page_.links[index].url, "", "", 0});
    return true;
  }
  bool SubmitForm(std::size_t index, const std::vector<std::pair<std::string, std::string>>& values) override {
    if (index >= page_.forms.size()) return false;
    Navigate(FormSubmission(page_.forms[index], values, page_.charset));
    return true;
  }

 private:
  // The posted event holds only a weak hold on the browser: a window may
  // free it before the queue gets there.
  void PostRun() {
    std::weak_ptr<bool> alive = alive_;
    PostEvent([this, alive] {
      if (auto held = alive.lock(); held && *held) Run();
    });
  }

  // Runs the queued navigation. The HTTP client pumps messages while it
  // waits, so Run can be entered again from inside a fetch: that entry
  // leaves the new request to the running one, which drops its own reply
  // as soon as it can and queues a run for the newer request. So every
  // navigation runs from the message pump, one at a time: no nesting, and
  // a handler that always navigates again cannot hold the thread.
  void Run() {
    if (running_ || !pending_) return;
    running_ = true;
    const auto alive = alive_;
    BrowserRequest request = std::move(*pending_);
    pending_.reset();
    Load(std::move(request), alive);
    if (!*alive) return;
    running_ = false;
    if (pending_) PostRun();
  }

  // One navigation, up to documentComplete unless another one replaced it.
  // Every event may free the browser: `alive` tells.
  void Load(BrowserRequest request, const std::shared_ptr<bool>& alive) {
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(TotalTimeoutMs(options_));
    HttpResponse reply;
    std::string failure;
    for (int hop = 0;; ++hop) {
      if (beforeNavigate) beforeNavigate(request);
      if (!*alive || pending_) return;  // gone, or the handler asked for another page instead
      if (progressChange) progressChange(kProgressMax / 10, kProgressMax);
      if (!*alive || pending_) return;
      if (!WebAddress(request.url)) {
        failure = "このアドレスは開けません (http と https のみ)。";
        break;
      }
      reply = Fetch(request, deadline, alive);
      if (!*alive || pending_) return;  // gone, or replaced while it loaded
      if (!reply.Ok()) {
        failure = HttpErrorText(reply);
        break;
      }
      const std::string location = HeaderValue(reply.headers, "Location");
      if (!IsRedirect(reply.status) || location.empty()) break;
      if (hop == kMaxRedirects) {
        failure = "転送が多すぎます (" + std::to_string(kMaxRedirects) + " 回を超えました)。";
        break;
      }
      request = Redirected(request, reply.status, ResolveUrl(reply.url.empty() ? request.url : reply.url, location));
    }
    url_ = failure.empty() && !reply.url.empty() ? reply.url : request.url;
    page_ = failure.empty() ? ParseHtmlPage(reply.body, HeaderValue(reply.headers, "Content-Type"), url_)
                            : ParseHtmlPage(ErrorPageHtml(request.url, failure), "text/html; charset=utf-8", url_);
    if (progressChange) progressChange(kProgressMax, kProgressMax);
    if (!*alive || pending_) return;
    if (documentComplete) documentComplete(url_);
  }

  HttpResponse Fetch(const BrowserRequest& request, SteadyClock::time_point deadline,
                     const std::shared_ptr<bool>& alive) {
    HttpRequestOptions options = options_;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
    if (left <= 0) {
      HttpResponse late;
      late.error = HttpError::Timeout;
      return late;
    }
    options.totalTimeoutMs = static_cast<std::uint32_t>(std::min<long long>(left, UINT32_MAX));
    HttpCall call;
    call.method = request.postData.empty() ? "GET" : "POST";
    call.url = request.url;
    call.body = request.postData;
    call.headers = request.headers;
    call.keepCookies = true;
    // The client may outlive the browser when a handler frees it during the wait.
    const std::shared_ptr<HttpClient> client = client_;
    fetching_ = true;
    HttpResponse reply = client->Send(call, options);
    if (*alive) fetching_ = false;
    return reply;
  }

  // The request after a redirect, as browsers make it: 301, 302 and 303
  // turn a POST into a GET without its body; 307 and 308 repeat it.
  static BrowserRequest Redirected(const BrowserRequest& from, int status, const std::string& location) {
    BrowserRequest next = from;
    next.url = location;
    if (status == 307 || status == 308) return next;
    next.postData.clear();
    std::string kept;  // the extra headers without the body's type
    for (std::size_t at = 0; at < from.headers.size();) {
      auto end = from.headers.find('\n', at);
      end = end == std::string::npos ? from.headers.size() : end + 1;
      const std::string line = from.headers.substr(at, end - at);
      if (HeaderValue(line, "Content-Type").empty()) kept += line;
      at = end;
    }
    next.headers = kept;
    return next;
  }

  HttpRequestOptions options_;
  std::shared_ptr<HttpClient> client_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::optional<BrowserRequest> pending_;
  bool running_ = false, fetching_ = false;
  std::string url_;
  HtmlPage page_;
};

}  // namespace

std::unique_ptr<Browser> NewBrowser(const HttpRequestOptions& options) { return std::make_unique<BrowserCore>(options); }

}  // namespace platform
