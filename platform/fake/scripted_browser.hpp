// A Browser for tests: records every navigation and lets the test play the
// pages. Navigate only queues (as the real core does); Load(html) completes
// the queued navigation with that document: beforeNavigate, progress to the
// end, documentComplete. Install it with platform::SetBrowserFactory through
// ScriptedBrowserFactory, which keeps the browsers it made for the test.
#pragma once
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/browser.hpp"

namespace platform {

class ScriptedBrowser final : public Browser {
 public:
  std::vector<BrowserRequest> requests;  // every navigation asked for, in order
  std::deque<BrowserRequest> pending;
  std::string url, innerHtml, outerHtml;

  void Navigate(const BrowserRequest& request) override {
    requests.push_back(request);
    pending.push_back(request);
  }
  bool Busy() const override { return !pending.empty(); }

  // Completes the oldest queued navigation (or, with none queued, a
  // navigation of the page itself to `address`) with `html` as the body's
  // inner HTML; the outer HTML wraps it in the body element.
  void Load(const std::string& html, const std::string& address = "") {
    BrowserRequest request;
    if (!pending.empty()) {
      request = pending.front();
      pending.pop_front();
    } else {
      request.url = address;
    }
    if (beforeNavigate) beforeNavigate(request);
    if (progressChange) progressChange(500, 1000);
    url = request.url;
    innerHtml = html;
    outerHtml = "<BODY>" + html + "</BODY>";
    if (progressChange) progressChange(1000, 1000);
    if (documentComplete) documentComplete(url);
  }

  std::string Url() const override { return url; }
  std::string Title() const override { return {}; }
  std::string BodyInnerHtml() const override { return innerHtml; }
  std::string BodyOuterHtml() const override { return outerHtml; }
  std::string Text() const override { return innerHtml; }
  std::vector<BrowserLink> Links() const override { return {}; }
  std::vector<BrowserForm> Forms() const override { return {}; }
  bool FollowLink(std::size_t) override { return false; }
  bool SubmitForm(std::size_t, const std::vector<std::pair<std::string, std::string>>&) override { return false; }
};

// Installs itself as the browser factory for its lifetime.
class ScriptedBrowserFactory {
 public:
  std::vector<ScriptedBrowser*> made;  // owned by the windows that asked for them

  ScriptedBrowserFactory() {
    SetBrowserFactory([this](const HttpRequestOptions&) {
      auto browser = std::make_unique<ScriptedBrowser>();
      made.push_back(browser.get());
      return browser;
    });
  }
  ~ScriptedBrowserFactory() { SetBrowserFactory({}); }
  ScriptedBrowserFactory(const ScriptedBrowserFactory&) = delete;
  ScriptedBrowserFactory& operator=(const ScriptedBrowserFactory&) = delete;

  ScriptedBrowser& Last() { return *made.back(); }
};

}  // namespace platform
