// An embedded web browser, as a window's control: it navigates to an address
// (optionally posting bytes with extra request headers), tells its owner
// before each navigation, while it loads and when the document is complete,
// and gives read access to the document's body as HTML text.
//
// Navigation is asynchronous, as in a desktop browser: Navigate only queues
// the request (on the message pump, message_pump.hpp); it runs when the
// user-interface thread next pumps its queue (a modal window's loop, a
// front end waiting for the user). The events arrive then, on the same
// thread, and may navigate again. A navigation that starts while another
// loads replaces it.
//
// The POSIX implementation is our own small browser core (cookies for the
// browser's lifetime, redirects followed as a browser follows them, the
// document parsed with gumbo); Windows puts the system's browser control
// behind the same interface.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/http_client.hpp"

namespace platform {

// Navigation flags of the desktop browser; only the cache flags mean
// anything to a browser that keeps no cache.
enum BrowserNavigateFlag : unsigned { kNavNoHistory = 2, kNavNoReadFromCache = 4, kNavNoWriteToCache = 8 };

struct BrowserRequest {
  std::string url;
  std::string postData;  // bytes; empty: a GET
  std::string headers;   // extra request header lines, each ended by CR LF
  unsigned flags = 0;
};

// What a page offers a person: its links and forms, numbered in document order.
struct BrowserLink {
  std::string text;  // CP932, blanks collapsed
  std::string url;   // absolute
};
struct BrowserField {
  std::string name, type, value;  // type as written ("text", "password", "hidden", "textarea", "submit", ...)
};
struct BrowserForm {
  std::string action;  // absolute
  std::string method;  // "get" or "post"
  std::string enctype;
  std::vector<BrowserField> fields;
};

class Browser {
 public:
  virtual ~Browser() = default;

  // Events. beforeNavigate sees every request, the page's own (a link, a
  // form, a redirect) as well as the owner's. progressChange(progress,
  // maximum): progress == maximum once loading ended. documentComplete: the
  // document is in (an error page when the server could not be reached).
  std::function<void(const BrowserRequest&)> beforeNavigate;
  std::function<void(long progress, long maximum)> progressChange;
  std::function<void(const std::string& url)> documentComplete;

  virtual void Navigate(const BrowserRequest& request) = 0;
  // The request queued or loading, if any (a person waits for it).
  virtual bool Busy() const = 0;

  // The current document: the address it came from, its title, the body's
  // inner and outer HTML (CP932, line breaks CR LF), its text as a person
  // reads it (CP932: link n of Links() marked "[n+1]" after its text, fields
  // in brackets as "[F1 name="value"]"), and what it offers.
  virtual std::string Url() const = 0;
  virtual std::string Title() const = 0;
  virtual std::string BodyInnerHtml() const = 0;
  virtual std::string BodyOuterHtml() const = 0;
  virtual std::string Text() const = 0;
  virtual std::vector<BrowserLink> Links() const = 0;
  virtual std::vector<BrowserForm> Forms() const = 0;

  // A person's actions: follow link `index`, submit form `index` with the
  // fields' values replaced by `values` (name, value) where named.
  virtual bool FollowLink(std::size_t index) = 0;
  virtual bool SubmitForm(std::size_t index, const std::vector<std::pair<std::string, std::string>>& values) = 0;
};

// The settings every request of a browser uses: proxy, User-Agent, time-outs
// and the largest document accepted (HttpRequestOptions' headers are sent
// with every request). The browser follows redirects itself, as a desktop
// browser does, up to 10 hops whatever maxRedirects says; a navigation's
// redirect chain shares one total time-out (TotalTimeoutMs); a document is
// never larger than 8 MB, whatever maxBodyBytes allows.
std::unique_ptr<Browser> NewBrowser(const HttpRequestOptions& options);

// Where windows get their browsers: the system's (NewBrowser) unless a test
// or a front end put another maker in; an empty one puts the system's back.
using BrowserFactory = std::function<std::unique_ptr<Browser>(const HttpRequestOptions& options)>;
std::unique_ptr<Browser> MakeBrowser(const HttpRequestOptions& options);
void SetBrowserFactory(BrowserFactory factory);

}  // namespace platform
