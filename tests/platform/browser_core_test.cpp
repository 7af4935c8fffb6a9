// The browser core against a real server of the test's own on 127.0.0.1.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "platform/browser.hpp"
#include "platform/message_pump.hpp"
#include "platform/text_codec.hpp"
#include "tests/support/test_server.hpp"

namespace platform {
namespace {

using sparrel::test::TestServer;

// What the server received, for the test to compare byte for byte.
struct Received {
  // Headers as httplib parsed them; a header that is absent reads as an empty string.
  std::string method, path, body, contentType, custom, cookie;
  std::string spam;  // the part of a multipart body so named
};

class BrowserCoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The read timeout is set before NewBrowser, which takes the options when the browser is made.
    options_.readTimeoutMs = 2000;
    browser_ = NewBrowser(options_);
    // Each event is recorded as a short string with the server base stripped, so tests can compare
    // the order of events as a list.
    browser_->beforeNavigate = [this](const BrowserRequest& r) { events_.push_back("before " + Path(r.url)); };
    browser_->progressChange = [this](long p, long m) {
      // The report where the position equals the maximum is recorded as "progress end".
      events_.push_back(p == m ? "progress end" : "progress " + std::to_string(p) + "/" + std::to_string(m));
    };
    browser_->documentComplete = [this](const std::string& url) {
      events_.push_back("complete " + Path(url));
      ++completed_;
    };
    // A plain page, plus /echo for POST and GET; both /echo handlers record what arrived.
    server_.server.Get("/page", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("<p>hello</p>", "text/html");
    });
    server_.server.Post("/echo", [this](const httplib::Request& req, httplib::Response& res) {
      Record(req);
      res.set_content("<p>posted</p>", "text/html");
    });
    server_.server.Get("/echo", [this](const httplib::Request& req, httplib::Response& res) {
      Record(req);
      res.set_content("<p>got</p>", "text/html");
    });
  }

  // The browser's kept connection goes first, so that the server need not wait for it.
  void TearDown() override { browser_.reset(); }

  void Record(const httplib::Request& req) {
    // Handlers run on the server's threads while the test reads on its own thread, so both sides
    // lock.
    std::lock_guard lock(mutex_);
    received_.push_back({req.method, req.path, req.body, req.get_header_value("Content-Type"),
                         req.get_header_value("X-Custom"), req.get_header_value("Cookie"),
                         req.has_file("spam") ? req.get_file_value("spam").content : ""});
  }
  std::vector<Received> TakeReceived() {
    std::lock_guard lock(mutex_);
    // Hands back everything received so far and leaves the list empty for the next check.
    return std::exchange(received_, {});
  }

  std::string Path(const std::string& url) const {
    const std::string base = server_.Url();
    // Strips the server's base address only when the URL starts with it; other URLs pass through
    // whole.
    return url.rfind(base, 0) == 0 ? url.substr(base.size()) : url;
  }

  // Pumps the message queue as the window's loop does until the document is
  // complete. The limit only keeps a broken core from hanging the test run.
  void WaitComplete() {
    const int before = completed_;
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (completed_ == before && std::chrono::steady_clock::now() < limit) {
      // Sleeps only when the pump found nothing to do, so the wait neither spins nor delays queued
      // work.
      if (PumpMessages() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_GT(completed_, before) << "no document completed";
  }
  void Open(const std::string& path, const std::string& post = "", const std::string& headers = "") {
    // Builds the request from the URL, the post body and the extra header lines, then waits until
    // its document completes.
    browser_->Navigate({server_.Url(path), post, headers, 0});
    WaitComplete();
  }

  HttpRequestOptions options_;
  std::unique_ptr<Browser> browser_;
  std::vector<std::string> events_;
  int completed_ = 0;
  std::mutex mutex_;
  std::vector<Received> received_;
  // Set at the end of the hostile-server test so that the trickling response can end.
  std::atomic<bool> stop_{false};
  TestServer server_;  // stopped first: its handlers use the members above
};

TEST_F(BrowserCoreTest, NavigationRunsFromThePumpWithItsEventsInOrder) {
  server_.Start();
  browser_->Navigate({server_.Url("/page"), "", "", 0});
  // Navigate only queues the request; nothing is fetched or reported until the pump runs.
  EXPECT_TRUE(events_.empty());  // only queued
  EXPECT_TRUE(browser_->Busy());
  WaitComplete();
  EXPECT_FALSE(browser_->Busy());
  EXPECT_EQ(events_, (std::vector<std::string>{"before /page", "progress 100/1000", "progress end", "complete /page"}));
  // The body comes back with upper-case tag names, as the core returns it.
  EXPECT_EQ(browser_->BodyInnerHtml(), "<P>hello</P>");
  EXPECT_EQ(browser_->Url(), server_.Url("/page"));
}

TEST_F(BrowserCoreTest, ANewNavigationReplacesTheQueuedOneAndHandlersThatNavigateDoNotNest) {
  server_.Start();
  browser_->Navigate({server_.Url("/echo?first"), "", "", 0});
  // The second Navigate arrives before any pumping and replaces the queued /echo request.
  browser_->Navigate({server_.Url("/page"), "", "", 0});
  WaitComplete();
  EXPECT_EQ(events_.front(), "before /page");
  EXPECT_TRUE(TakeReceived().empty());  // the first was never fetched

  // A page step that always navigates again: each navigation runs from the
  // pump, never inside the handler that asked for it.
  int depth = 0, deepest = 0, runs = 0;
  // depth counts the handlers running at one time; a Navigate that ran inside the handler would
  // re-enter it and push depth to 2.
  browser_->documentComplete = [&](const std::string&) {
    ++depth;
    deepest = std::max(deepest, depth);
    if (++runs < 5) browser_->Navigate({server_.Url("/page"), "", "", 0});
    --depth;
    ++completed_;
  };
  // Starts the first of five completions; each handler run queues the next one until runs reaches
  // 5.
  Open("/page");
  while (runs < 5) WaitComplete();
  EXPECT_EQ(deepest, 1);
}

TEST_F(BrowserCoreTest, PostDataAndExtraHeadersArriveByteForByte) {
  server_.Start();
  // The length of 40 keeps the embedded NUL and the 0xFF byte, which the C-string constructor
  // alone would cut off at the NUL.
  const std::string body = std::string("username=me%40x.example&password=a&b\0\xFF\r\n", 40) + "end";
  // Extra headers are CRLF-terminated lines; the custom header's value must keep its inner space.
  Open("/echo", body, "Content-Type: application/x-www-form-urlencoded\r\nX-Custom: one two\r\n");
  auto got = TakeReceived();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].method, "POST");
  EXPECT_EQ(got[0].body, body);
  EXPECT_EQ(got[0].contentType, "application/x-www-form-urlencoded");
  EXPECT_EQ(got[0].custom, "one two");

  // The server parses a multipart body into its parts.
  const std::string multipart =
      "--b\r\nContent-Disposition: form-data; name=\"spam\"\r\n\r\nReceived: x\r\n\r\nbody\r\n--b--\r\n";
  Open("/echo", multipart, "Referer: http://x.example/sc\r\nContent-Type: multipart/form-data; boundary=b\r\n");
  got = TakeReceived();
  ASSERT_EQ(got.size(), 1u);
  // The part's content ends before the CRLF that precedes the closing boundary.
  EXPECT_EQ(got[0].spam, "Received: x\r\n\r\nbody");
  EXPECT_EQ(got[0].contentType, "multipart/form-data; boundary=b");
}

TEST_F(BrowserCoreTest, RedirectsAfterAPostAreFollowedAsABrowserDoes) {
  for (int status : {301, 302, 303, 307, 308}) {
    server_.server.Post("/r" + std::to_string(status), [status](const httplib::Request&, httplib::Response& res) {
      res.status = status;
      // Each redirect route answers a POST with its status and a relative Location.
      res.set_header("Location", "echo");  // relative to the redirecting address
    });
  }
  server_.Start();
  struct Case {
    int status;
    const char* method;
    const char* body;
  } cases[] = {{301, "GET", ""}, {302, "GET", ""}, {303, "GET", ""}, {307, "POST", "a=1"}, {308, "POST", "a=1"}};
  for (const auto& c : cases) {
    events_.clear();
    Open("/r" + std::to_string(c.status), "a=1", "Content-Type: application/x-www-form-urlencoded\r\n");
    const auto got = TakeReceived();
    ASSERT_EQ(got.size(), 1u) << c.status;
    EXPECT_EQ(got[0].method, c.method) << c.status;
    EXPECT_EQ(got[0].body, c.body) << c.status;
    // "echo" resolves against /rNNN to /echo.
    EXPECT_EQ(browser_->Url(), server_.Url("/echo"));
    // Every hop is told before it is fetched.
    EXPECT_EQ(events_[0], "before /r" + std::to_string(c.status));
    EXPECT_EQ(events_[2], "before /echo");
  }
}

TEST_F(BrowserCoreTest, CookiesOfALoginAreKeptForTheNextRequests) {
  server_.server.Post("/login", [](const httplib::Request&, httplib::Response& res) {
    res.status = 302;
    // The cookie arrives on a redirect, so it must be stored before the redirected GET is sent.
    res.set_header("Set-Cookie", "session=abc123; Path=/");
    res.set_header("Location", "/echo");
  });
  server_.Start();
  Open("/login", "user=me");
  Open("/echo");
  const auto got = TakeReceived();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].cookie, "session=abc123");  // the redirect's GET
  EXPECT_EQ(got[1].cookie, "session=abc123");
  // A browser of its own starts without them.
  auto other = NewBrowser(options_);
  other->documentComplete = [this](const std::string&) { ++completed_; };
  other->Navigate({server_.Url("/echo"), "", "", 0});
  WaitComplete();
  EXPECT_EQ(TakeReceived().at(0).cookie, "");
}

TEST_F(BrowserCoreTest, APersonFollowsRelativeLinksAndSubmitsForms) {
  server_.server.Get("/dir/start.html", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("<a href='../page'>on</a><form action='/echo' method=post><input name=q value=1>"
                    "<input type=submit name=go value=Go></form>",
                    "text/html");
  });
  server_.Start();
  Open("/dir/start.html");
  ASSERT_EQ(browser_->Links().size(), 1u);
  // "../page" resolves against /dir/start.html to /page.
  EXPECT_EQ(browser_->Links()[0].url, server_.Url("/page"));
  events_.clear();
  ASSERT_TRUE(browser_->FollowLink(0));
  WaitComplete();
  EXPECT_EQ(events_.front(), "before /page");
  EXPECT_EQ(browser_->BodyInnerHtml(), "<P>hello</P>");

  Open("/dir/start.html");
  // Overrides field q of form 0; the submit button's name and value are sent along with it.
  ASSERT_TRUE(browser_->SubmitForm(0, {{"q", "a b&c"}}));
  WaitComplete();
  const auto got = TakeReceived();
  ASSERT_EQ(got.size(), 1u);
  // The space is encoded as "+" and the ampersand as "%26", in form-urlencoded style.
  EXPECT_EQ(got[0].body, "q=a+b%26c&go=Go");
  // Out-of-range link and form indices return false instead of navigating.
  EXPECT_FALSE(browser_->FollowLink(5));
  EXPECT_FALSE(browser_->SubmitForm(3, {}));
}

// Each hostile answer ends in the browser's own error page, in bounded time,
// with documentComplete fired as for any page.
TEST_F(BrowserCoreTest, HostileOrFailingServersEndInAnErrorPage) {
  server_.server.Get("/huge", [](const httplib::Request&, httplib::Response& res) {
    // 9u << 20 is 9 MiB.
    res.set_content(std::string(9u << 20, 'x'), "text/html");  // over the document limit
  });
  server_.server.Get("/trickle", [this](const httplib::Request&, httplib::Response& res) {
    // Sends "<p>" every 50 ms with no end, so only the total timeout can finish the page;
    // returning false once stop_ is set ends the stream.
    res.set_chunked_content_provider("text/html", [this](std::size_t, httplib::DataSink& sink) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      return !stop_ && sink.write("<p>", 3);
    });
  });
  server_.server.Get("/loop", [](const httplib::Request&, httplib::Response& res) {
    res.status = 302;
    // Redirects to itself, so only the redirect limit can stop it.
    res.set_header("Location", "/loop");
  });
  server_.server.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
    res.status = 404;
    // The marker text lets the check below tell the server's page apart from the browser's own.
    res.set_content("<p>HDPAR not here</p>", "text/html");
  });
  server_.Start();
  // The total timeout is shortened and the browser is made again, since options are taken at
  // creation; this timeout bounds the trickle case.
  options_.totalTimeoutMs = 1500;
  browser_ = NewBrowser(options_);
  // The new browser needs its own documentComplete hook for WaitComplete to count its pages.
  browser_->documentComplete = [this](const std::string&) { ++completed_; };
  struct Case {
    std::string url, says;
  } cases[] = {
      {server_.Url("/huge"), "大きすぎます"},
      {server_.Url("/trickle"), "時間内に終わりません"},
      {server_.Url("/loop"), "転送が多すぎます"},
      {server_.Url("/missing"), "404"},
      {sparrel::test::ClosedPortUrl(), "接続できませんでした"},
      {"file:///etc/passwd", "http と https のみ"},
      {"javascript:alert(1)", "http と https のみ"},
  };
  for (const auto& c : cases) {
    browser_->Navigate({c.url, "", "", 0});
    WaitComplete();
    // Text() returns CP932, which is converted to UTF-8 so the expected strings compare as
    // written.
    const std::string text = Cp932ToUtf8(browser_->Text());
    EXPECT_NE(text.find("ページを表示できません"), std::string::npos) << c.url;
    EXPECT_NE(text.find(c.says), std::string::npos) << c.url << ": " << text;
    EXPECT_EQ(browser_->BodyInnerHtml().find("HDPAR"), std::string::npos);  // the server's own page is not shown
    EXPECT_FALSE(browser_->Busy());
  }
  // Lets the trickle provider return false, so the server can stop at teardown.
  stop_ = true;
}

}  // namespace
}  // namespace platform
