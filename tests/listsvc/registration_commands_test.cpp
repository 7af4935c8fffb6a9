// The registration commands and the dialog's download-now action on the host
// double, with the list service's replies scripted.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/environment.hpp"
#include "platform/fake/fake_http_client.hpp"
#include "plugin/core/date_time.hpp"
#include "plugin/core/http_request.hpp"
#include "plugin/core/text.hpp"
#include "plugin/filter/filter_lists.hpp"
#include "plugin/filter/header_analysis.hpp"
#include "plugin/filter/registration_commands.hpp"
#include "plugin/filter/statistics.hpp"
#include "plugin/ui/settings_dialog.hpp"
#include "sparrel/messages.hpp"
#include "tests/filter/test_support.hpp"

namespace sparrel {
namespace {

std::string Mail(const std::string& extraHeaders) {
  return "Received: from relay.example.net (relay.example.net [203.0.113.5])\r\n"
         "\tby mx.example.jp with ESMTP; Tue, 15 Dec 2026 10:00:00 +0900\r\n"
         "Received: from origin (origin [198.51.100.9])\r\n"
         "\tby relay.example.net with SMTP; Tue, 15 Dec 2026 09:59:00 +0900\r\n" +
         extraHeaders + "From: someone@example.com\r\nTo: user@example.jp\r\nSubject: Buy now\r\n\r\nbody\r\n";
}

// Sets up a started plug-in with the list service on test hosts and a fake HTTP client whose
// answer each test steers through reply.
class RegistrationCommandsTest : public ::testing::Test {
 protected:
  RegistrationCommandsTest() {
    platform::SetEnvironmentValue("KESTRIX_OPENER", "true");  // pages go to a program that does nothing
    // The statistics sheet of a started plug-in (a registration counts in it).
    State().startYear = test::kTestNow.year;
    // The report base date is the day before January 1 of the test year, so the sheet's columns
    // count from that year's start.
    State().reportBaseDate = DateOfDayNumber(DayNumber(test::kTestNow.year, 1, 1) - 1);
    Statistics() = MakeReportSheet(test::kTestNow.year);
    auto& s = CurrentSettings();
    s.randomId = "rid";
    s.directory.spip = "list.test";
    s.directory.spamCheckHost = "list.test";
    s.directory.spamRegistUrl = "http://list.test/regist.cgi?IP=";
    s.directory.spamCheckUrl = "http://list.test/situation.cgi?IP=";
    s.service.checkRequestHost = "check.test";
    s.bayes.bayesOn = "False";
    // An empty reply makes the fake fail with a connection error; any other reply is returned as
    // the body.
    http.answer = [this](const std::string&) {
      if (reply.empty()) {
        platform::HttpResponse failed;
        failed.error = platform::HttpError::Connect;
        failed.errorText = "Connection refused";
        return failed;
      }
      return platform::FakeHttpClient::Body(reply);
    };
    // Requests made through the plug-in's client are recorded in http.requests, where the tests
    // read them.
    HttpClient().UseClient(std::make_unique<platform::FakeHttpClient>(http));
    // The cache is global, so it is reset to keep one test's waiting addresses out of the next.
    RegistrationCache() = AddressCache{};
  }
  // Adds the mail to the host double, makes it current and returns its id for field lookups.
  std::string Current(const std::string& headers = "") {
    const std::string id = env.host.AddMail(Mail(headers));
    env.host.SetCurrentMail(id);
    return id;
  }
  bool InTrash(const std::string& file) const {
    // The first mail added lands in the trash as 00000001.eml, which the checks look for.
    return platform::FileExists(env.DataFolder() + "Main.mb/!Trash/" + file);
  }
  bool ShownBox(std::string_view text) const {
    for (const auto& box : env.ui.boxes)
      if (box.text == text) return true;
    return false;
  }

  filter_test::TempPluginFolder env;
  platform::FakeHttpClient::Record http;
  std::string reply = "<html>OK: Request Accepted.</html>";
};

TEST_F(RegistrationCommandsTest, ARefusedRegistrationStopsWithItsMessageAndLeavesTheMail) {
  Current();
  // On the service's refusal the command returns 1, shows the matching message and leaves the mail
  // in place.
  reply = "ERROR: Wait and Retry.";
  EXPECT_EQ(CmdSpam(), 1);
  ASSERT_EQ(http.requests.size(), 1u);
  EXPECT_EQ(http.requests[0].url, "http://list.test/regist.cgi?IP=203.0.113.5,198.51.100.9&ID=rid");
  // Registration uses its own read time-out for the request, and the client's usual 1000 ms is
  // restored afterwards.
  EXPECT_EQ(http.requests[0].options.readTimeoutMs, kRegistrationTimeoutMs);
  EXPECT_TRUE(ShownBox(msg::kRegWaitAndRetry));
  EXPECT_FALSE(State().flags.serverSendBusy);
  EXPECT_FALSE(InTrash("00000001.eml"));
  EXPECT_EQ(HttpClient().ReadTimeout(), 1000u);  // HTTPTimeOut again

  // With "AfterSendNoDlg" every reply counts as a success.
  CurrentSettings().afterSendNoDlg = true;
  // The same refusal now moves the mail, sets the done status and makes today's count in the
  // overlooking row "1".
  EXPECT_EQ(CmdSpam(), 0);
  EXPECT_TRUE(InTrash("00000001.eml"));
  EXPECT_EQ(env.host.StatusTexts().back(), msg::kStatusRegisterDone);
  EXPECT_EQ(Statistics().cells[kRowOverlooking][static_cast<std::size_t>(TodayColumn())], "1");
}

TEST_F(RegistrationCommandsTest, AMailWhoseAddressesAreWhiteListedIsStillMoved) {
  // With both addresses white-listed nothing is left to register: no request is sent and a
  // no-address message appears, yet the mail is still moved and counted.
  FilterLists().ipWhiteList.Append("203.0.113.5", "relay");
  FilterLists().ipWhiteList.Append("198.51.100.9", "origin");
  Current();
  EXPECT_EQ(CmdSpam(), 1);
  EXPECT_TRUE(http.requests.empty());
  EXPECT_TRUE(ShownBox(NoReceivedIpMessage(NoIpKind::Registration)));
  EXPECT_TRUE(InTrash("00000001.eml"));
  EXPECT_EQ(State().retrieval.retrievalSpamCount, 1);
}

TEST_F(RegistrationCommandsTest, CachedRegistrationsSurviveTheSituationCheckThatFollows) {
  auto& s = CurrentSettings();
  // sipCache queues addresses instead of sending them, and afterSendCheck adds the situation
  // check, hence the two Yes answers.
  s.sipCache = true;
  s.afterSendCheck = "True";
  RegistrationCache().Add("192.0.2.77");  // waiting from an earlier registration
  Current();
  env.ui.answers = {platform::Answer::Yes, platform::Answer::Yes};  // the registration, the check
  EXPECT_EQ(CmdSpam(), 0);
  EXPECT_TRUE(http.requests.empty());  // the minute tick sends them
  EXPECT_EQ(RegistrationCache().Items(), (std::vector<std::string>{"192.0.2.77", "198.51.100.9", "203.0.113.5"}));
  EXPECT_TRUE(RegistrationCache().Sorted());
  EXPECT_NE(env.Log().find(" [SpamSituationCheck]OK"), std::string::npos);
  EXPECT_TRUE(InTrash("00000001.eml"));
  EXPECT_EQ(env.host.Field("Main.mb\\!Trash\\00000001.eml", "X-Sparrel-Comment"), "MANUAL-REGIST");
}

TEST_F(RegistrationCommandsTest, CheckRequestIsMarkedOnlyOnceItWentOut) {
  Current();
  // A mail without X-Sparrel-GreyIP cannot be sent for a check.
  EXPECT_EQ(RequestRegistrationCheck(), 1);
  EXPECT_TRUE(ShownBox(msg::kCheckNotPossible));

  const std::string grey = Current("X-Sparrel-GreyIP: 203.0.113.5\r\n");
  // With an empty reply the fake fails to connect, and GreyConf stays unset.
  reply.clear();  // the service cannot be reached
  env.ui.answers = {platform::Answer::Yes};
  EXPECT_EQ(RequestRegistrationCheck(), 1);
  EXPECT_TRUE(ShownBox(msg::kCheckCommError));
  EXPECT_EQ(env.host.Field(grey, "X-Sparrel-GreyConf"), "");
  EXPECT_EQ(env.host.StatusTexts().back(), msg::kStatusCheckError);

  reply = "OK: Request Accepted.";
  env.ui.answers = {platform::Answer::Yes};
  // Once the request has gone out, GreyConf becomes OK and a repeat is refused as already done.
  // The subject is form-encoded with '+'.
  EXPECT_EQ(RequestRegistrationCheck(), 0);
  EXPECT_EQ(http.requests.back().url,
            "http://check.test/checkhole.cgi?IP=198.51.100.9,203.0.113.5&ID=rid&Subject=Buy+now");
  EXPECT_EQ(env.host.Field(grey, "X-Sparrel-GreyConf"), "OK");
  EXPECT_EQ(RequestRegistrationCheck(), 1);
  EXPECT_TRUE(ShownBox(msg::kCheckAlreadyDone));
  EXPECT_TRUE(RegistrationCache().Empty());
}

// The two checks only look addresses up: whatever the answer, the cache of
// registrations waiting for the minute tick stays as it was, and a
// white-listed relay is never put into it.
TEST_F(RegistrationCommandsTest, ChecksLeaveTheRegistrationCacheAsItWas) {
  FilterLists().ipWhiteList.Append("203.0.113.5", "mine");
  Current("X-Sparrel-GreyIP: 203.0.113.5\r\n");
  const std::vector<std::string> waiting{"192.0.2.77", "192.0.2.78"};
  for (const platform::Answer answer : {platform::Answer::No, platform::Answer::Yes}) {
    // Unary plus turns the captureless lambdas into function pointers, so both fit one initializer
    // list.
    for (const auto& check : {+[] { return CmdSCheck(); }, +[] { return RequestRegistrationCheck(); }}) {
      // The cache is refilled before each check, so a change made by the previous check cannot go
      // unseen.
      RegistrationCache() = AddressCache{};
      for (const auto& address : waiting) RegistrationCache().Add(address);
      env.ui.answers = {answer};
      check();
      EXPECT_EQ(RegistrationCache().Items(), waiting);
      EXPECT_TRUE(RegistrationCache().Sorted());
    }
  }
  // The situation page and the check request still name the mail's addresses in its order.
  EXPECT_NE(env.Log().find(" [SpamSituationCheck]OK"), std::string::npos);
  EXPECT_EQ(http.requests.back().url,
            "http://check.test/checkhole.cgi?IP=198.51.100.9,203.0.113.5&ID=rid&Subject=Buy+now");
}

// The two checks ask with No as the default: a box nobody answers (Enter)
// sends and opens nothing. The registration's question keeps Yes.
TEST_F(RegistrationCommandsTest, TheChecksAskWithNoAsTheDefault) {
  Current("X-Sparrel-GreyIP: 203.0.113.5\r\n");
  // With no answers queued, each box takes its default button. Both checks are cancelled and
  // return 1, while the registration goes ahead and returns 0.
  EXPECT_EQ(CmdSCheck(), 1);
  EXPECT_EQ(RequestRegistrationCheck(), 1);
  EXPECT_EQ(CmdSpam(), 0);
  ASSERT_GE(env.ui.boxes.size(), 3u);
  EXPECT_EQ(env.ui.boxes[0].caption, ConfirmationCaption(Confirmation::SituationCheck));
  EXPECT_EQ(env.ui.boxes[0].defaultButton, platform::Answer::No);
  EXPECT_EQ(env.ui.boxes[1].caption, ConfirmationCaption(Confirmation::CheckRequest));
  EXPECT_EQ(env.ui.boxes[1].defaultButton, platform::Answer::No);
  EXPECT_EQ(env.ui.boxes[2].caption, ConfirmationCaption(Confirmation::Registration));
  EXPECT_EQ(env.ui.boxes[2].defaultButton, platform::Answer::Yes);
  EXPECT_EQ(env.Log().find(" [SpamSituationCheck]OK"), std::string::npos);
  ASSERT_EQ(http.requests.size(), 1u);  // the registration's
  EXPECT_EQ(http.requests[0].url.find("http://list.test/regist.cgi?IP="), 0u);
}

TEST_F(RegistrationCommandsTest, TheSituationPageOpensOnlyAsAWebAddress) {
  Current();
  env.ui.answers = {platform::Answer::Yes};
  // A file scheme is refused and logged with the full target, addresses appended. IsWebAddress
  // accepts an upper-case HTTPS scheme and rejects a bare path.
  CurrentSettings().directory.spamCheckUrl = "file:///etc/passwd?";
  EXPECT_EQ(CmdSCheck(), 1);
  EXPECT_NE(env.Log().find(" [SpamSituationCheck]Not a web address: file:///etc/passwd?203.0.113.5,198.51.100.9"),
            std::string::npos);
  EXPECT_TRUE(IsWebAddress("HTTPS://list.test/"));
  EXPECT_FALSE(IsWebAddress("/usr/bin/xterm"));
}

TEST_F(RegistrationCommandsTest, DownloadNowDisablesTheButtonWhileTheDownloadRuns) {
  int downloads = 0;
  // The download checks that the button is disabled while it runs, then returns 0 and counts its
  // calls.
  const auto download = [&] {
    EXPECT_FALSE(State().downloadButtonEnabled);
    return ++downloads, 0;
  };
  EXPECT_EQ(DownloadListNow(download), 0);
  EXPECT_TRUE(State().downloadButtonEnabled);

  auto& proxy = CurrentSettings().proxy;
  proxy.use = "On";
  proxy.address = "proxy.test";
  // Proxy on with an address but no port fails before any download and shows the missing-fields
  // message.
  EXPECT_EQ(DownloadListNow(download), -1);  // no port
  EXPECT_TRUE(ShownBox(msg::kProxyFieldsMissing));
  proxy.use = "Off";

  // A ConversionError thrown by the download gives -1, and the button is enabled again.
  EXPECT_EQ(DownloadListNow([]() -> int { throw ConversionError("bad port"); }), -1);
  EXPECT_TRUE(State().downloadButtonEnabled);
  State().flags.serviceUnavailable = true;
  // While the service is flagged unavailable the download is not run, so the count stays at 1.
  EXPECT_EQ(DownloadListNow(download), -1);
  EXPECT_EQ(downloads, 1);
}

}  // namespace
}  // namespace sparrel
