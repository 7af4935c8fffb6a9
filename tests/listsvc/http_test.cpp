// The plug-in's HTTP client against real servers on 127.0.0.1.
#include <gtest/gtest.h>

#include "platform/files.hpp"
#include "platform/message_pump.hpp"
#include "plugin/core/http_request.hpp"
#include "plugin/core/text.hpp"
#include "tests/support/test_server.hpp"
#include "tests/filter/test_support.hpp"

namespace sparrel {
namespace {

using test::TestServer;

PluginHttpClient NewClient() { return PluginHttpClient(platform::NewHttpClient()); }

class HttpRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // /echo answers with the request headers one per line, so a test can search the text for each
    // header the client sent. It also sets a cookie, so a second request can show whether the
    // cookie was kept.
    server_.server.Get("/echo", [](const httplib::Request& req, httplib::Response& res) {
      std::string headers;
      for (const auto& [name, value] : req.headers) headers += name + ": " + value + "\n";
      res.set_header("Set-Cookie", "session=1");
      res.set_content(headers, "text/plain");
    });
    server_.server.Get("/data", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("new data", "application/octet-stream");
    });
    // /one redirects once to /data, while /two redirects to /one, so getting the data from /two
    // takes two hops.
    server_.server.Get("/one", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/data"); });
    server_.server.Get("/two", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/one"); });
    server_.server.Get("/big", [](const httplib::Request&, httplib::Response& res) {
      // A 5000-byte body with a known length, above the 1000-byte limit the size test sets.
      res.set_content(std::string(5000, 'x'), "text/plain");
    });
    server_.server.Get("/endless", [](const httplib::Request&, httplib::Response& res) {
      // The provider writes 64 KiB on every call and never calls done, so the reply has no end and
      // only the client's body limit can stop it.
      res.set_chunked_content_provider("text/plain", [](std::size_t, httplib::DataSink& sink) {
        const std::string chunk(64 * 1024, 'y');
        return sink.write(chunk.data(), chunk.size());
      });
    });
    // One byte every 100 ms, 40 in all: never silent for long, but slow.
    server_.server.Get("/trickle", [](const httplib::Request&, httplib::Response& res) {
      // sent lives in the mutable lambda and counts its calls. The 41st call ends the stream, so
      // the body is exactly 40 't' bytes sent 100 ms apart, about 4 s in all.
      res.set_chunked_content_provider("text/plain", [sent = 0](std::size_t, httplib::DataSink& sink) mutable {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // The comma expression calls done and then returns true, so the closing call reports
        // success.
        if (++sent > 40) return sink.done(), true;
        return sink.write("t", 1);
      });
    });
    server_.server.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
      // The 200 ms delay keeps the request waiting long enough for the posted event to run during
      // it.
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      res.set_content("late", "text/plain");
    });
    // The server is started only after every route is registered.
    server_.Start();
  }

  TestServer server_;
  filter_test::TempPluginFolder folder_;
};

// A reply is "OK" followed by the body, here the echoed header list, which the loop searches for
// each fixed header.
TEST_F(HttpRequestTest, EveryRequestCarriesTheFixedSettingsAndKeepsNoCookie) {
  auto http = NewClient();
  const std::string first = http.HttpRequest("Get", server_.Url(), "/echo");
  ASSERT_TRUE(StartsWith(first, "OK")) << first;
  for (const char* header : {"Connection: close", "Accept: text/html, */*", "Accept-Language: ja",
                             "Content-Language: ja", "Content-Type: text/html, *.*",
                             "User-Agent: Mozilla/4.0 (compatible; K2 Plug-in Sparrel Ver.2.068)"})
    EXPECT_NE(first.find(header), std::string::npos) << header;
  // The first reply set a cookie, so a second echo without any Cookie header shows the client
  // neither stored nor resent it.
  EXPECT_EQ(http.HttpRequest("Get", server_.Url(), "/echo").find("Cookie"), std::string::npos);
}

// Results are "OK" or "NG" plus a reason. With a file target the body goes to the file, and on any
// failure the old file must stay unchanged.
TEST_F(HttpRequestTest, AFileTargetIsReplacedOnlyByAWholeAcceptedBody) {
  auto http = NewClient();
  const std::string file = folder_.File("Sparrel.dat");
  folder_.Write("Sparrel.dat", "old data");
  // A 404 reply gives NG with the status line as its reason.
  EXPECT_EQ(http.HttpRequest("Get", server_.Url("/missing"), "", file), "NGHTTP/1.1 404 Not Found");
  EXPECT_EQ(folder_.Read("Sparrel.dat"), "old data");
  // A BodyCheck returns a reason to refuse the body, or an empty optional to accept it. The reason
  // follows NG and the file is left alone.
  const BodyCheck refuse = [](const std::string&) { return std::optional<std::string>("not a list"); };
  EXPECT_EQ(http.HttpRequest("Get", server_.Url("/data"), "", file, refuse), "NGnot a list");
  EXPECT_EQ(folder_.Read("Sparrel.dat"), "old data");
  // Without a check the whole body is accepted and written to the file, so "OK" carries no body.
  EXPECT_EQ(http.HttpRequest("Get", server_.Url("/data"), "", file), "OK");
  EXPECT_EQ(folder_.Read("Sparrel.dat"), "new data");
}

TEST_F(HttpRequestTest, OneRedirectIsFollowedButNotTwo) {
  auto http = NewClient();
  EXPECT_EQ(http.HttpRequest("Get", server_.Url("/one"), ""), "OKnew data");
  EXPECT_TRUE(StartsWith(http.HttpRequest("Get", server_.Url("/two"), ""), "NG"));
}

// /big declares its length and /endless is chunked without one, yet both must end as "Reply too
// large".
TEST_F(HttpRequestTest, ABodyOverTheLimitFailsWhateverItsLength) {
  auto http = NewClient();
  http.SetMaxBodyBytes(1000);
  const std::string sized = http.HttpRequest("Get", server_.Url("/big"), "");
  EXPECT_TRUE(StartsWith(sized, "NGReply too large")) << sized;
  http.SetMaxBodyBytes(1 << 20);
  // The limit is raised to 1 MiB so that only the endless stream can trip it. The file target must
  // then not be created.
  const std::string endless = http.HttpRequest("Get", server_.Url("/endless"), "", folder_.File("out"));
  EXPECT_TRUE(StartsWith(endless, "NGReply too large")) << endless;
  EXPECT_FALSE(platform::FileExists(folder_.File("out")));
}

TEST_F(HttpRequestTest, ASilentServerTimesOutAndAClosedPortFails) {
  auto http = NewClient();
  http.SetReadTimeout(300);
  test::SilentPort silent;
  // The silent port's request fails with exactly the read time-out text.
  EXPECT_EQ(http.HttpRequest("Get", silent.Url("/"), ""), "NGRead timed out.");
  const std::string refused = http.HttpRequest("Get", test::ClosedPortUrl(), "");
  // A refused connection also fails, but with a reason other than "NG any", the answer the pump
  // test gets for a nested request.
  EXPECT_TRUE(StartsWith(refused, "NG") && refused != "NG any") << refused;
}

// Each byte comes well within the read time-out, but the whole reply would
// take 4 s: a total time-out of 1.5 s ends it as a time-out.
TEST_F(HttpRequestTest, AServerThatTricklesBytesTimesOutAsAWhole) {
  auto http = NewClient();
  http.SetReadTimeout(300);
  // 1500 ms is well below the roughly 4 s the trickle needs, while each 100 ms gap stays under the
  // 300 ms read time-out.
  http.SetTotalTimeout(1500);
  // Running past the total time-out is reported with the same text as a read time-out, and the
  // partial file is removed.
  EXPECT_EQ(http.HttpRequest("Get", server_.Url("/trickle"), "", folder_.File("out")), "NGRead timed out.");
  EXPECT_FALSE(platform::FileExists(folder_.File("out")));
  // A request of a longer total time-out gets the whole reply.
  auto options = http.Options();
  options.totalTimeoutMs = 30000;
  const auto response = platform::NewHttpClient()->Get(server_.Url("/trickle"), options);
  EXPECT_TRUE(response.Ok()) << response.errorText;
  EXPECT_EQ(response.body, std::string(40, 't'));
}

// Every request has a total time-out: five read time-outs, at least a minute.
TEST(HttpTotalTimeout, DefaultsToFiveReadTimeOutsAndAtLeastAMinute) {
  // A total of 0 means derive one. Read 1000 gives 5 × 1000 = 5000, raised to 60000. Read 30000
  // gives 150000. The largest uint32 read gives 21474836475, which needs the 64-bit expected
  // value. A nonzero total of 1500 is used as given, even below a minute.
  struct Case {
    std::uint32_t read, total;
    std::uint64_t expected;
  };
  for (const auto& c : {Case{1000, 0, 60000}, Case{30000, 0, 150000}, Case{4294967295u, 0, 21474836475ull},
                        Case{1000, 1500, 1500}}) {
    platform::HttpRequestOptions options;
    options.readTimeoutMs = c.read;
    options.totalTimeoutMs = c.total;
    EXPECT_EQ(platform::TotalTimeoutMs(options), c.expected) << c.read << " " << c.total;
  }
}

// While the client waits on /slow it pumps messages, so the posted event runs exactly once during
// the wait.
TEST_F(HttpRequestTest, MessagesArePumpedWhileARequestWaits) {
  auto http = NewClient();
  int ran = 0;
  std::string nested;
  platform::PostEvent([&] {
    ++ran;
    // A callback entered meanwhile cannot start a second request on the client.
    nested = http.HttpRequest("Get", server_.Url("/data"), "");
  });
  // The outer request still completes with its own body.
  EXPECT_EQ(http.HttpRequest("Get", server_.Url("/slow"), ""), "OKlate");
  EXPECT_EQ(ran, 1);
  // The nested call was refused with "NG any" rather than queued behind the outer one.
  EXPECT_EQ(nested, "NG any");
}

// A forwarding proxy that records the proxy authentication it was given.
class ProxyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    target_.server.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("hello from the server", "text/plain");
    });
    target_.Start();
    proxy_.server.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
      authorization_ = req.get_header_value("Proxy-Authorization");
      pragma_ = req.get_header_value("Pragma");
      path_ = req.path;
      // With requireAuth_ set and no credentials sent, the proxy answers 407 and forwards nothing.
      if (requireAuth_ && authorization_.empty()) {
        res.status = 407;
        res.set_header("Proxy-Authenticate", "Basic realm=\"test\"");
        return;
      }
      httplib::Client upstream("127.0.0.1", target_.Port());
      if (auto reply = upstream.Get(req.path.substr(req.path.find('/', 7)))) res.set_content(reply->body, "text/plain");
    });
    proxy_.Start();
  }

  // These are the proxy settings as the plug-in stores them, all as strings, with the proxy
  // server's real port written as text.
  ProxySettings Settings(const std::string& user, const std::string& pass) const {
    ProxySettings p;
    p.use = "On";
    p.address = "127.0.0.1";
    p.port = std::to_string(proxy_.Port());
    p.user = user;
    p.pass = pass;
    return p;
  }

  TestServer target_, proxy_;
  // These are written by the handler during the request and read by the test after it returns.
  std::string authorization_, pragma_, path_;
  bool requireAuth_ = false;
};

TEST_F(ProxyTest, RequestsGoThroughTheProxyWithBasicAuthentication) {
  auto http = NewClient();
  http.ApplyProxy(ResolveProxy(Settings("user", "secret"), {}));
  EXPECT_EQ(http.HttpRequest("Get", target_.Url("/hello"), ""), "OKhello from the server");
  EXPECT_EQ(authorization_, "Basic dXNlcjpzZWNyZXQ=");
  EXPECT_EQ(pragma_, "no-cache");
  // The proxy received the absolute URL, so the request really went through it.
  EXPECT_EQ(path_, target_.Url("/hello"));
}

TEST_F(ProxyTest, AnEmptyUserSendsNoAuthentication) {
  requireAuth_ = true;
  auto http = NewClient();
  // An empty user sends no Proxy-Authorization even though a password is set. The proxy's 407
  // status line becomes the NG reason.
  http.ApplyProxy(ResolveProxy(Settings("", "secret"), {}));
  EXPECT_EQ(http.HttpRequest("Get", target_.Url("/hello"), ""), "NGHTTP/1.1 407 Proxy Authentication Required");
  EXPECT_EQ(authorization_, "");
  // Proxy off again: straight to the server.
  http.ApplyProxy(ResolveProxy(ProxySettings{}, {}));
  path_.clear();
  EXPECT_EQ(http.HttpRequest("Get", target_.Url("/hello"), ""), "OKhello from the server");
  EXPECT_EQ(path_, "");
}

TEST(SystemProxy, TheHttpEntryAndThePortAreTakenFromTheSetting) {
  struct Case {
    const char* value;
    const char* address;
    const char* port;
  };
  // The cases are a bare host:port; a per-scheme list whose http= entry is taken wherever it
  // stands; a bare port, which gives an empty address; and an empty setting, which gives both
  // fields empty.
  for (const Case& c : {Case{"proxy.example:8080", "proxy.example", "8080"},
                        Case{"http=web:3128;https=secure:443;ftp=f:21", "web", "3128"},
                        Case{"ftp=f:21;http=web:3128", "web", "3128"}, Case{"8080", "", "8080"},
                        Case{"", "", ""}}) {
    const auto proxy = ParseSystemProxy(c.value);
    EXPECT_EQ(proxy.address, c.address) << c.value;
    EXPECT_EQ(proxy.port, c.port) << c.value;
  }
}

TEST(SystemProxy, ResolvingTakesTheSystemsAddressOrRefusesABadPort) {
  ProxySettings p;
  p.use = "On";
  p.useIeProxy = true;
  p.address = "stored";
  p.port = "1";
  p.user = "u";
  p.pass = "pw";
  // With useIeProxy set, host and port come from the system pair, while the password still comes
  // from the stored settings.
  const auto proxy = ResolveProxy(p, {"system", "3128"});
  EXPECT_EQ(proxy.host, "system");
  EXPECT_EQ(proxy.port, 3128);
  EXPECT_EQ(proxy.password, "pw");
  // An empty system pair falls back to the stored address.
  EXPECT_EQ(ResolveProxy(p, {}).host, "stored");
  p.useIeProxy = false;
  // "80a" is not all digits and "70000" is above the largest TCP port, so both throw
  // ConversionError.
  p.port = "80a";
  EXPECT_THROW(ResolveProxy(p, {}), ConversionError);
  p.port = "70000";
  EXPECT_THROW(ResolveProxy(p, {}), ConversionError);
  p.use = "Off";
  // With use no longer "On", no proxy host results.
  EXPECT_TRUE(ResolveProxy(p, {}).host.empty());
}

}  // namespace
}  // namespace sparrel
