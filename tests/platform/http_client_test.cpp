// The system's HTTP client against real servers of the test's own on 127.0.0.1.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/http_client.hpp"
#include "platform/message_pump.hpp"
#include "tests/support/test_server.hpp"

namespace platform {
namespace {

using sparrel::test::TestServer;

// Runs one local server per test, with a route for each behaviour. Handlers run on server threads
// and record what they received into members under mutex_, which the test reads after the call
// returns.
class HttpClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A 2 s read time-out bounds every test that sets no time-out of its own, so a hung route
    // fails instead of stalling.
    options_.readTimeoutMs = 2000;
    server_.server.Get("/text", [](const httplib::Request&, httplib::Response& res) {
      res.set_header("X-Answer", "42");
      res.set_content("plain text", "text/plain");
    });
    // Records the method, body and selected headers so the test can see which headers the client
    // really sent.
    server_.server.Post("/form", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      method_ = req.method;
      body_ = req.body;
      contentType_ = req.get_header_value("Content-Type");
      custom_ = req.get_header_value("X-Custom");
      fixed_ = req.get_header_value("X-Fixed");
      res.set_content("posted", "text/plain");
    });
    server_.server.Get("/one", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/text"); });
    server_.server.Get("/two", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/one"); });
    server_.server.Get("/sized", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(5000, 'x'), "text/plain");
    });
    // Streams 64 KiB chunks with no end and no length, so only the client's body cap can end the
    // read.
    server_.server.Get("/endless", [](const httplib::Request&, httplib::Response& res) {
      res.set_chunked_content_provider("text/plain", [](std::size_t, httplib::DataSink& sink) {
        const std::string chunk(64 * 1024, 'y');
        return sink.write(chunk.data(), chunk.size());
      });
    });
    // Silent until the test ends.
    server_.server.Get("/idle", [this](const httplib::Request&, httplib::Response& res) {
      std::unique_lock lock(mutex_);
      // Waits up to 10 s for TearDown to set release_, so the handler finishes once the test is
      // done rather than holding the request.
      released_.wait_for(lock, std::chrono::seconds(10), [this] { return release_; });
      res.set_content("too late", "text/plain");
    });
    // One byte every 100 ms, 12 in all: slower than the read time-out as a
    // whole, never silent as long.
    server_.server.Get("/steady", [](const httplib::Request&, httplib::Response& res) {
      // sent lives in the mutable lambda, so the count carries over between calls of the provider.
      // The thirteenth call ends the body, after 12 bytes in about 1.2 s.
      res.set_chunked_content_provider("text/plain", [sent = 0](std::size_t, httplib::DataSink& sink) mutable {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // The comma operator calls done and then returns true.
        if (++sent > 12) return sink.done(), true;
        return sink.write("s", 1);
      });
    });
    // Records the Cookie header each request brings, and sets a cookie only when the query has a
    // set parameter.
    server_.server.Get("/cookie", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      cookie_ = req.get_header_value("Cookie");
      if (req.has_param("set")) res.set_header("Set-Cookie", req.get_param_value("set"));
      res.set_content("ok", "text/plain");
    });
    server_.Start();
  }
  // Releases any /idle handler still waiting, so it returns before its 10 s wait ends.
  void TearDown() override {
    {
      std::lock_guard lock(mutex_);
      release_ = true;
    }
    released_.notify_all();
  }

  TestServer server_;
  HttpRequestOptions options_;
  std::mutex mutex_;
  std::condition_variable released_;
  bool release_ = false;
  std::string method_, body_, contentType_, custom_, fixed_, cookie_;
};

// Headers come without the status line and are matched regardless of case, since "X-Answer" is
// found as "x-answer". A 404 is reported as HttpError::Status, with the status line as errorText
// and no body.
TEST_F(HttpClientTest, GetReturnsTheBodyHeadersAndStatusOrTheErrorStatus) {
  auto client = NewHttpClient();
  const auto ok = client->Get(server_.Url("/text"), options_);
  ASSERT_TRUE(ok.Ok()) << ok.errorText;
  EXPECT_EQ(ok.status, 200);
  EXPECT_EQ(ok.body, "plain text");
  EXPECT_EQ(HeaderValue(ok.headers, "x-answer"), "42");
  EXPECT_EQ(ok.headers.find("HTTP/"), std::string::npos);  // no status line among the headers
  EXPECT_EQ(ok.url, server_.Url("/text"));

  const auto missing = client->Get(server_.Url("/missing"), options_);
  EXPECT_EQ(missing.error, HttpError::Status);
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.errorText, "HTTP/1.1 404 Not Found");
  EXPECT_EQ(missing.body, "");
}

// The server starts and is destroyed inside the block, leaving an address whose port nothing
// listens on any more.
TEST_F(HttpClientTest, APortWhereNothingListensFailsToConnect) {
  std::string url;
  {
    TestServer gone;
    gone.Start();
    url = gone.Url("/");
  }
  const auto response = NewHttpClient()->Get(url, options_);
  EXPECT_EQ(response.error, HttpError::Connect) << response.errorText;
  EXPECT_FALSE(response.errorText.empty());
}

// options_.headers apply to every request. PostForm's own Content-Type overrides the fixed one
// while X-Fixed still goes out, and the headers of a Send call override X-Custom.
TEST_F(HttpClientTest, PostsSendTheBodyWithTheCallsHeadersOverTheFixedOnes) {
  options_.headers = {{"Content-Type", "text/html, *.*"}, {"X-Fixed", "fixed"}, {"X-Custom", "fixed"}};
  auto client = NewHttpClient();
  const auto form = client->PostForm(server_.Url("/form"), "a=1&b=%E3%81%82", options_);
  ASSERT_TRUE(form.Ok()) << form.errorText;
  EXPECT_EQ(form.body, "posted");
  EXPECT_EQ(body_, "a=1&b=%E3%81%82");
  EXPECT_EQ(contentType_, "application/x-www-form-urlencoded");
  EXPECT_EQ(fixed_, "fixed");

  HttpCall call;
  call.method = "POST";
  call.url = server_.Url("/form");
  // The explicit length keeps the leading zero byte, where a C-string constructor would stop.
  call.body = std::string("\0\x01\xff binary", 10);
  call.headers = "Content-Type: application/octet-stream\r\nX-Custom: mine\r\n";
  const auto sent = client->Send(call, options_);
  ASSERT_TRUE(sent.Ok()) << sent.errorText;
  EXPECT_EQ(body_, call.body);
  EXPECT_EQ(contentType_, "application/octet-stream");
  EXPECT_EQ(custom_, "mine");
}

// By default one redirect is followed and url reports the final address. /two needs two redirects,
// so it ends in HttpError::Status with no body.
TEST_F(HttpClientTest, OneRedirectIsFollowedAndASecondRefused) {
  auto client = NewHttpClient();
  const auto one = client->Get(server_.Url("/one"), options_);
  ASSERT_TRUE(one.Ok()) << one.errorText;
  EXPECT_EQ(one.body, "plain text");
  EXPECT_EQ(one.url, server_.Url("/text"));

  const auto two = client->Get(server_.Url("/two"), options_);
  EXPECT_EQ(two.error, HttpError::Status);
  EXPECT_EQ(two.body, "");

  // Without redirects the caller gets the redirect itself, to follow on its own.
  options_.maxRedirects = 0;
  const auto own = client->Get(server_.Url("/one"), options_);
  ASSERT_TRUE(own.Ok()) << own.errorText;
  EXPECT_EQ(own.status, 302);
  EXPECT_EQ(HeaderValue(own.headers, "Location"), "/text");
}

// The read time-out is the longest silence, not the time of the whole reply.
TEST_F(HttpClientTest, AnIdleServerTimesOutWhileASlowButSteadyOneDoesNot) {
  // At 400 ms, /idle stays silent for longer and times out. /steady, with a byte every 100 ms for
  // about 1.2 s, must succeed.
  options_.readTimeoutMs = 400;
  auto client = NewHttpClient();
  const auto idle = client->Get(server_.Url("/idle"), options_);
  EXPECT_EQ(idle.error, HttpError::Timeout);
  EXPECT_EQ(idle.errorText, "Read timed out.");

  const auto steady = client->Get(server_.Url("/steady"), options_);
  ASSERT_TRUE(steady.Ok()) << steady.errorText;
  EXPECT_EQ(steady.body, std::string(12, 's'));
}

// /sized declares 5000 bytes and /endless declares none, yet both fail under a 1000-byte cap. A
// cap of exactly 5000 is accepted, so the limit is inclusive.
TEST_F(HttpClientTest, ABodyOverTheCapIsRefusedWithOrWithoutItsLength) {
  options_.maxBodyBytes = 1000;
  auto client = NewHttpClient();
  for (const char* path : {"/sized", "/endless"}) {
    const auto response = client->Get(server_.Url(path), options_);
    EXPECT_EQ(response.error, HttpError::TooLarge) << path;
    EXPECT_EQ(response.body, "") << path;
  }
  options_.maxBodyBytes = 5000;
  EXPECT_TRUE(client->Get(server_.Url("/sized"), options_).Ok());
}

// PostEvent queues a callback that must run while the outer request to /steady waits. The Get
// nested inside it must fail with HttpError::Other instead of starting a second request. The 300
// ms time-out still exceeds /steady's 100 ms gaps.
TEST_F(HttpClientTest, MessagesArePumpedWhileARequestWaitsAndANestedRequestIsRefused) {
  options_.readTimeoutMs = 300;
  auto client = NewHttpClient();
  int ran = 0;
  HttpResponse nested;
  PostEvent([&] {
    ++ran;
    nested = client->Get(server_.Url("/text"), options_);
  });
  const auto outer = client->Get(server_.Url("/steady"), options_);
  EXPECT_TRUE(outer.Ok()) << outer.errorText;
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(nested.error, HttpError::Other);
}

// A cookie is kept only when the call that receives it sets keepCookies. Once kept it goes out on
// later plain Gets, until Disconnect drops it.
TEST_F(HttpClientTest, CookiesAreKeptOnlyFromTheFirstCallThatAsksUntilDisconnected) {
  auto client = NewHttpClient();
  HttpCall call;
  call.url = server_.Url("/cookie?set=session%3D1");
  ASSERT_TRUE(client->Send(call, options_).Ok());
  ASSERT_TRUE(client->Get(server_.Url("/cookie"), options_).Ok());
  EXPECT_EQ(cookie_, "");  // not kept: nobody asked

  call.keepCookies = true;
  ASSERT_TRUE(client->Send(call, options_).Ok());
  ASSERT_TRUE(client->Get(server_.Url("/cookie"), options_).Ok());
  EXPECT_EQ(cookie_, "session=1");

  client->Disconnect();
  ASSERT_TRUE(client->Get(server_.Url("/cookie"), options_).Ok());
  EXPECT_EQ(cookie_, "");
}

// A forwarding proxy that demands basic authentication.
class HttpProxyTest : public ::testing::Test {
 protected:
  // The proxy records Proxy-Authorization and the requested path. It answers 407 without the
  // expected credentials, and otherwise fetches the page from the target itself.
  void SetUp() override {
    target_.server.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("hello from the server", "text/plain");
    });
    target_.Start();
    // ".*" matches any path, including the full address that a proxied request carries.
    proxy_.server.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      authorization_ = req.get_header_value("Proxy-Authorization");
      path_ = req.path;
      if (authorization_ != "Basic dXNlcjpzZWNyZXQ=") {  // user:secret
        res.status = 407;
        res.set_header("Proxy-Authenticate", "Basic realm=\"test\"");
        return;
      }
      httplib::Client upstream("127.0.0.1", target_.Port());
      if (auto reply = upstream.Get("/hello")) res.set_content(reply->body, "text/plain");
    });
    proxy_.Start();
    options_.proxy.host = "127.0.0.1";
    options_.proxy.port = proxy_.Port();
  }

  TestServer target_, proxy_;
  HttpRequestOptions options_;
  std::mutex mutex_;
  std::string authorization_, path_;
};

// A password without a user sends no Proxy-Authorization and gets 407. Adding the user sends basic
// credentials. Clearing the proxy sends the request straight to the target, so the proxy records
// no path.
TEST_F(HttpProxyTest, RequestsGoThroughTheProxyWithBasicAuthenticationOnlyWhenAUserIsSet) {
  auto client = NewHttpClient();
  options_.proxy.password = "secret";
  const auto refused = client->Get(target_.Url("/hello"), options_);
  EXPECT_EQ(refused.error, HttpError::Status);
  EXPECT_EQ(refused.status, 407);
  EXPECT_EQ(authorization_, "");

  options_.proxy.user = "user";
  const auto passed = client->Get(target_.Url("/hello"), options_);
  ASSERT_TRUE(passed.Ok()) << passed.errorText;
  EXPECT_EQ(passed.body, "hello from the server");
  EXPECT_EQ(path_, target_.Url("/hello"));  // the whole address, as a proxy is asked

  options_.proxy = {};
  path_.clear();
  const auto direct = client->Get(target_.Url("/hello"), options_);
  ASSERT_TRUE(direct.Ok()) << direct.errorText;
  EXPECT_EQ(path_, "");
}

}  // namespace
}  // namespace platform
