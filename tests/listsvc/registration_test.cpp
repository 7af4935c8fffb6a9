/*
 * Checks the list-service side of the plug-in in three layers. The pure helpers map reply bodies
 * to result words, build request URLs, and build confirmation and failure texts. The senders are
 * run against a real list server process and a recording test server. The address cache's ordering
 * is checked last. Texts the plug-in produces are in CP932 and are turned into UTF-8 before they
 * are compared with literals.
 */
#include <gtest/gtest.h>

#include "platform/text_codec.hpp"
#include "plugin/core/form_encoding.hpp"
#include "plugin/core/text.hpp"
#include "plugin/listsvc/registration_request.hpp"
#include "plugin/listsvc/registration_cache.hpp"
#include "tests/support/list_server_process.hpp"
#include "tests/support/test_server.hpp"

namespace sparrel {
namespace {

// Converts plug-in text so the expectations below can be written as ordinary UTF-8 literals.
std::string Utf8(const std::string& cp932) { return platform::Cp932ToUtf8(cp932); }

TEST(Registration, ReplyWordsInTheirOrder) {
  // When a body holds both an OK and an ERROR word, the result is "OK". An ERROR with unrecognised
  // wording gives "NG:Unknown", and a body with neither word gives an empty result.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"<html>OK: Request Accepted.</html>", "OK"},
      {"ERROR: Wait and Retry.", "NG:Wait"},
      {"ERROR: Too Many IPs.", "NG:Many"},
      {"ERROR: Param Error.", "NG:Param"},
      {"ERROR: something new", "NG:Unknown"},
      {"OK: Request Accepted. ERROR: Wait and Retry.", "OK"},
      {"a page without any word", ""},
  };
  for (const auto& [body, result] : cases) EXPECT_EQ(RegistrationResultOf(body), result) << body;

  // A transport failure is reported as "NG" followed directly by the error text, with no colon.
  // Any error other than a time-out gives "NGUnknown", unlike the "NG:Unknown" of an unrecognised
  // body.
  platform::HttpResponse failed;
  failed.error = platform::HttpError::Timeout;
  failed.errorText = "Read timed out.";
  EXPECT_EQ(RegistrationResult(failed), "NGRead timed out.");
  failed.error = platform::HttpError::Other;
  EXPECT_EQ(RegistrationResult(failed), "NGUnknown");
}

TEST(Registration, RequestAddresses) {
  const std::vector<std::string> cache{"192.0.2.1", "192.0.2.2"};
  // Registration and check URLs list the cache in reverse order, while the situation URL keeps
  // cache order. In the subject, spaces become '+' and non-ASCII bytes become lowercase %xx.
  EXPECT_EQ(SpamRegistrationUrl("http://h/regist.cgi?IP=", cache, "abc"),
            "http://h/regist.cgi?IP=192.0.2.2,192.0.2.1&ID=abc");
  EXPECT_EQ(CheckRequestUrl("check:81", cache, "abc", "Buy now! \x82\xa0"),
            "http://check:81/checkhole.cgi?IP=192.0.2.2,192.0.2.1&ID=abc&Subject=Buy+now!+%82%a0");
  EXPECT_EQ(SituationUrl("http://h/s?IP=", cache), "http://h/s?IP=192.0.2.1,192.0.2.2");
  // '@', '~', '/', '&' and '=' are escaped in lowercase hex, while letters, digits and -_.*$!'()
  // pass through. For example, '@' becomes %40.
  EXPECT_EQ(FormEncode("a-Z_0.9*@$!'()~/&="), "a-Z_0.9*%40$!'()%7e%2f%26%3d");
}

TEST(Registration, ConfirmationsListTheAddressesOnePerLine) {
  const std::vector<std::string> ips{" 192.0.2.1", "192.0.2.2"};
  EXPECT_EQ(Utf8(ConfirmationText(Confirmation::Registration, "list:80", ips)),
            "これから、このメールがSpamかどうかデータベースに問い合わせその後、自動登録します。\r\nよろしいですか？\r\n\r\n"
            "「http://list:80」に下記のデータ\r\n\r\n「192.0.2.1\r\n192.0.2.2」\r\n\r\nが送信されます。");
  // A check request puts the subject on the line after the last address.
  EXPECT_NE(Utf8(ConfirmationText(Confirmation::CheckRequest, "h", ips, "subj")).find("192.0.2.2\r\nsubj」"),
            std::string::npos);
  EXPECT_EQ(Utf8(ConfirmationCaption(Confirmation::SituationCheck)), "登録状況の確認");
}

TEST(Registration, FailureMessages) {
  EXPECT_NE(Utf8(RegistrationFailureMessage("NG:Wait")).find("連続した登録は行えません"), std::string::npos);
  // The two server-side refusals share one message.
  EXPECT_EQ(RegistrationFailureMessage("NG:Many"), RegistrationFailureMessage("NG:Param"));
  const std::string comm = Utf8(RegistrationFailureMessage("NGRead timed out."));
  EXPECT_TRUE(comm.starts_with("通信に異常が発生しました。"));
  // The transport error text is appended after a CRLF at the end of the message.
  EXPECT_TRUE(comm.ends_with("お待ちください...\r\nRead timed out."));
}

TEST(RegistrationRequests, TheListServerCountsWhatIsSentAndAnswersInItsWords) {
  // The server starts with one listed address, and an address joins the list once it has been
  // registered twice.
  test::ListServerProcess server("192.0.2.1\n", {"--threshold", "2"});
  PluginHttpClient http(platform::NewHttpClient());
  int proxyApplied = 0;
  RegistrationSender sender{http, [&] { ++proxyApplied; }, "0123abcd", server.HostAndPort(), 1234,
                            kRegistrationTimeoutMs};
  const std::string regist = server.BaseUrl() + "/regist.cgi?IP=";
  EXPECT_EQ(SendSpamIps(sender, regist, {"198.51.100.7", "203.0.113.9"}), "OK");
  EXPECT_EQ(SendSpamIps(sender, regist, {"198.51.100.7"}), "OK");
  EXPECT_EQ(server.Get("/admin/counts"), "198.51.100.7 2\n203.0.113.9 1\n");
  // The proxy callback runs once per request.
  EXPECT_EQ(proxyApplied, 2);
  // After a request, the client is left with the sender's fifth value (1234) as its read timeout.
  EXPECT_EQ(http.ReadTimeout(), 1234u);

  // The address that reached the threshold joins the list at the next rebuild.
  server.Get("/admin/rebuild");
  // Only the address whose count reached 2 is listed, and its count is removed. The address with
  // count 1 keeps waiting.
  EXPECT_EQ(server.ReadList(), "192.0.2.1\n198.51.100.7\n");
  EXPECT_EQ(server.Get("/admin/counts"), "203.0.113.9 1\n");

  EXPECT_EQ(SendSpamIps(sender, regist, std::vector<std::string>(100, "192.0.2.5")), "NG:Many");
  EXPECT_EQ(SendSpamIps(sender, regist, {"not-an-address"}), "NG:Param");
  EXPECT_EQ(SendCheckRequest(sender, server.HostAndPort(), {"192.0.2.9"}, "Cheap pills"), "OK");
  // A non-success status yields "NG" followed by the status line.
  EXPECT_EQ(SendSpamIps(sender, server.BaseUrl() + "/nowhere?IP=", {"192.0.2.9"}), "NGHTTP/1.1 404 Not Found");
}

TEST(RegistrationRequests, ABusyServerWaitsAndASilentOneTimesOut) {
  test::ListServerProcess server("", {"--wait", "60"});
  PluginHttpClient http(platform::NewHttpClient());
  RegistrationSender sender{http, {}, "id", server.HostAndPort(), 1000, kRegistrationTimeoutMs};
  const std::string regist = server.BaseUrl() + "/regist.cgi?IP=";
  EXPECT_EQ(SendSpamIps(sender, regist, {"192.0.2.1"}), "OK");
  // With a 60 s wait, a second registration right after the first is refused.
  EXPECT_EQ(SendSpamIps(sender, regist, {"192.0.2.2"}), "NG:Wait");
  test::SilentPort silent;
  sender.requestTimeOut = 200;
  // The silent port accepts but never answers, so the 200 ms request timeout ends the read.
  EXPECT_EQ(SendSpamIps(sender, silent.Url("/regist.cgi?IP="), {"192.0.2.3"}), "NGRead timed out.");
  // The read timeout is set back to 1000 even after the request timed out.
  EXPECT_EQ(http.ReadTimeout(), 1000u);
}

// A registration names the service's host as its Host, whatever host its
// address names (a value that is no host name is never sent); a request that
// cannot be made answers "NG".
TEST(RegistrationRequests, ARegistrationCarriesTheServicesHostAndAnErrorBeforeItIsNG) {
  test::TestServer server;
  std::vector<std::string> hosts;
  const auto record = [&](const httplib::Request& req, httplib::Response& res) {
    hosts.push_back(req.get_header_value("Host"));
    res.set_content("OK: Request Accepted.", "text/html");
  };
  server.server.Get("/regist.cgi", record);
  server.server.Get("/checkhole.cgi", record);
  server.Start();
  PluginHttpClient http(platform::NewHttpClient());
  RegistrationSender sender{http, {}, "id", "list.example:8080", 1000, kRegistrationTimeoutMs};
  const std::string regist = server.Url("/regist.cgi?IP=");
  EXPECT_EQ(SendSpamIps(sender, regist, {"192.0.2.1"}), "OK");
  // A host value holding CR LF is not sent, so this request carries the address's own host
  // instead.
  sender.spamCheckHost = "list.example\r\nX-Added: 1";
  EXPECT_EQ(SendSpamIps(sender, regist, {"192.0.2.1"}), "OK");
  const std::string own = "127.0.0.1:" + std::to_string(server.Port());
  sender.spamCheckHost = "list.example:8080";
  EXPECT_EQ(SendCheckRequest(sender, own, {"192.0.2.1"}, "s"), "OK");  // the check service's own host
  // The first registration carries the service host, and the other two carry the test server's own
  // address.
  EXPECT_EQ(hosts, (std::vector<std::string>{"list.example:8080", own, own}));

  sender.applyProxySettings = [] { throw ConversionError("'x' is not a valid port number"); };
  // A proxy setting that throws ConversionError gives a bare "NG" before any request is made, so
  // no Host is recorded.
  EXPECT_EQ(SendSpamIps(sender, regist, {"192.0.2.1"}), "NG");
  EXPECT_EQ(hosts.size(), 3u);
  // The read timeout is restored on this path as well.
  EXPECT_EQ(http.ReadTimeout(), 1000u);
}

TEST(RegistrationCache, SortedWithoutDuplicatesUntilSwitched) {
  AddressCache cache;
  for (const char* ip : {"192.0.2.9", "10.0.0.1", "192.0.2.10", "10.0.0.1"}) cache.Add(ip);
  EXPECT_EQ(cache.Items(), (std::vector<std::string>{"10.0.0.1", "192.0.2.10", "192.0.2.9"}));
  cache.Clear();
  cache.KeepInsertionOrder();
  for (const char* ip : {"192.0.2.9", "10.0.0.1", "192.0.2.9"}) cache.Add(ip);
  // After the switch, duplicates are kept in the order they were added.
  EXPECT_EQ(cache.Items(), (std::vector<std::string>{"192.0.2.9", "10.0.0.1", "192.0.2.9"}));
  EXPECT_FALSE(cache.Sorted());
}

}  // namespace
}  // namespace sparrel
