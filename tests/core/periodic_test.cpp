/*
 * Tests how OnEveryMinute sends cached spam-registration addresses to the registration URL. The
 * fixture turns logging and the cache on, resets the periodic counters and installs a fake HTTP
 * client. Its answer callback checks that serverSendBusy is set during each request, records the
 * addresses parsed from the request URL, and answers with the fixture's answer text, or with a
 * connect error when that text is empty. Tests fill RegistrationCache(), run ticks, then compare
 * the recorded batches, the cache, the status text and the log.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "tests/support/plugin_environment.hpp"
#include "platform/fake/fake_http_client.hpp"
#include "platform/files.hpp"
#include "plugin/core/http_request.hpp"
#include "plugin/app/periodic.hpp"
#include "sparrel/messages.hpp"

namespace sparrel {
namespace {

std::vector<std::string> Addresses(int count) {
  std::vector<std::string> out;
  for (int i = 0; i < count; ++i) out.push_back("10.0." + std::to_string(i / 256) + "." + std::to_string(i % 256));
  return out;
}

// The addresses of a registration request as they travel: from the last
// cached to the first.
std::vector<std::string> AddressesOf(const std::string& url) {
  // The list runs from after "IP=" to "&ID=". If "&ID=" is missing, npos minus start is huge, and
  // substr then takes the rest of the URL.
  const auto start = url.find("IP=") + 3;
  std::vector<std::string> ips;
  std::stringstream list(url.substr(start, url.find("&ID=") - start));
  for (std::string ip; std::getline(list, ip, ',');) ips.push_back(ip);
  return ips;
}

class PeriodicTest : public ::testing::Test {
 protected:
  PeriodicTest() {
    CurrentSettings().logging = "True";
    CurrentSettings().sipCache = true;
    CurrentSettings().directory.spamRegistUrl = "http://list.invalid/regist.cgi?IP=";
    Periodic() = PeriodicCounters{};
    http.answer = [this](const std::string& url) {
      EXPECT_TRUE(State().flags.serverSendBusy);
      sent.push_back(AddressesOf(url));
      if (!answer.empty()) return platform::FakeHttpClient::Body(answer);
      platform::HttpResponse refused;
      refused.error = platform::HttpError::Connect;
      refused.errorText = "no connection";
      return refused;
    };
    HttpClient().UseClient(std::make_unique<platform::FakeHttpClient>(http));
  }
  std::string LogText() const { return platform::ReadFile(env.PluginFolder() + "Sparrel.log").value_or(""); }

  test::PluginEnvironment env;
  platform::FakeHttpClient::Record http;
  std::vector<std::vector<std::string>> sent;
  std::string answer = "<html>OK: Request Accepted.</html>";
};

TEST_F(PeriodicTest, CachedRegistrationsLeaveAtMostNinetyNinePerTick) {
  struct Case {
    int cached;
    std::vector<std::size_t> batches;
  };
  // A cache of 250 leaves in batches of 99, 99 and 52; a cache of 40 leaves in one batch.
  for (const auto& c : std::vector<Case>{{250, {99, 99, 52}}, {40, {40}}}) {
    sent.clear();
    RegistrationCache().Assign(Addresses(c.cached));
    // One extra tick beyond the expected batches proves that nothing more is sent once the cache
    // is empty.
    for (std::size_t tick = 0; tick <= c.batches.size(); ++tick) EXPECT_EQ(OnEveryMinute(), 0);
    std::vector<std::size_t> sizes;
    for (const auto& batch : sent) sizes.push_back(batch.size());
    EXPECT_EQ(sizes, c.batches) << c.cached;
    EXPECT_TRUE(RegistrationCache().Empty());
  }
  EXPECT_FALSE(State().flags.serverSendBusy);
  EXPECT_EQ(env.host.StatusTexts().back(), msg::kStatusRegistered);
  const std::string log = LogText();
  // The remaining count after the first batch is 250 - 99 = 151.
  for (const char* line : {" [Spam Registration]ORBL Check Start", " [Spam Registration]Chache IP is 250",
                           " [Spam Registration]Send IP is 99", " [Spam Registration]Remind IP is 151",
                           " [Spam Registration]Remind IP is 0", " [Spam Registration]ORBL Check End :OK"})
    EXPECT_NE(log.find(line), std::string::npos) << line;
}

TEST_F(PeriodicTest, BatchIsSortedWithoutDuplicatesAndAFailedSendIsShown) {
  // Duplicates must be dropped at send time, since this cache keeps them.
  RegistrationCache().KeepInsertionOrder();  // as after a situation check: duplicates kept
  RegistrationCache().Assign({"10.0.0.9", "10.0.0.10", "10.0.0.9"});
  // With the cache switch off, a tick sends nothing and the entries wait.
  CurrentSettings().sipCache = false;
  OnEveryMinute();
  EXPECT_TRUE(sent.empty());
  CurrentSettings().sipCache = true;
  answer.clear();  // the server cannot be reached
  OnEveryMinute();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], (std::vector<std::string>{"10.0.0.9", "10.0.0.10"}));  // sorted 10, 9; sent last first
  // A failed send still empties the cache, and the failure shows in the status text and as NG in
  // the log.
  EXPECT_TRUE(RegistrationCache().Empty());
  EXPECT_FALSE(State().flags.serverSendBusy);
  EXPECT_EQ(env.host.StatusTexts().back(), msg::kStatusRegisterError);
  EXPECT_NE(LogText().find(" [Spam Registration]ORBL Check End :NG"), std::string::npos);
}

// A tick that comes in while a request waits for its reply (the settings
// dialog's download pumps messages) leaves the cache for a later tick:
// a send now would fail at once and lose the batch.
TEST_F(PeriodicTest, ATickDuringAnotherRequestKeepsTheCache) {
  RegistrationCache().Assign(Addresses(5));
  // The download's answer runs a nested tick while that request is still outstanding; only
  // registration requests are recorded.
  http.answer = [this](const std::string& url) {
    if (url.find("regist.cgi") != std::string::npos) sent.push_back(AddressesOf(url));
    else EXPECT_EQ(OnEveryMinute(), 0);
    return platform::FakeHttpClient::Body(answer);
  };
  HttpClient().Get("http://list.invalid/kxlist/Sparrel.dif");
  // The nested tick sent nothing and left all five addresses cached.
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(RegistrationCache().Count(), 5u);
  // Once the download has returned, an ordinary tick sends all five in one batch.
  EXPECT_EQ(OnEveryMinute(), 0);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(RegistrationCache().Empty());
}

}  // namespace
}  // namespace sparrel
