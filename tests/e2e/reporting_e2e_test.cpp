// Reporting end to end: kestrix-sim with the real plug-in and its browser
// core against sparrel-report-server (SpamCop's pages, the investigation
// site) and a list server that announces that site. The user's part comes
// from answer files, as a person would act on the boxes, the web window,
// the destination form and the template dialog.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/profile.hpp"
#include "sim_session.hpp"
#include "tests/support/list_server_process.hpp"
#include "tests/support/report_server_process.hpp"

namespace sparrel {
namespace {

constexpr const char* kSpam =
    "Received: from mx1.relay.example.net (mx1.relay.example.net [192.0.2.44])\r\n"
    "\tby mx.example.org with ESMTP; Tue, 15 Dec 2026 08:00:00 +0900\r\n"
    "From: \"Offers\" <offers@spam-sender.example>\r\n"
    "To: demo@example.org\r\n"
    "Subject: Cheap watches\r\n"
    "Date: Tue, 15 Dec 2026 08:00:00 +0900\r\n"
    "Message-ID: <w1@spam-sender.example>\r\n"
    "\r\n"
    "Buy our watches now.\r\n";

constexpr const char* kAuthorization =
    "From: SpamCop <service@spamcop.invalid>\r\n"
    "To: demo@example.org\r\n"
    "Subject: SpamCop authorization\r\n"
    "Date: Tue, 15 Dec 2026 07:00:00 +0900\r\n"
    "\r\n"
    "username: demo@example.org\r\n"
    "password: p&ss=w0rd\r\n";

class ReportingE2E : public ::testing::Test {
 protected:
  ReportingE2E()
      : sites_({"--spamcop-user", "demo@example.org", "--spamcop-password", "p&ss=w0rd"}),
        list_("192.0.2.1\n", {"--investigation-site", "Investigation=" + sites_.Url("/hdpar")}) {
    sim_.environment = "ASAN_OPTIONS=detect_leaks=0 KESTRIX_OFFLINE=0 ";
    sim_.Run("tick 0");
    const std::string ini = sim_.PluginFile("Sparrel.ini");
    platform::WriteProfileValue(ini, "Debug", "VersionPageURL", list_.VersionPageUrl());
    platform::WriteProfileValue(ini, "Debug", "SpamCopURL", sites_.BaseUrl() + "/");
    platform::WriteProfileValue(ini, "Debug", "Logging", "True");
    platform::WriteProfileValue(ini, "Set", "WakeOn", "On");
    // The account arrives as the service's mail, the spam as an ordinary one.
    const std::filesystem::path in = std::filesystem::path(sim_.Data()) / "incoming";
    std::filesystem::create_directories(in);
    std::ofstream(in / "1-authorization.eml", std::ios::binary) << kAuthorization;
    std::ofstream(in / "2-spam.eml", std::ios::binary) << kSpam;
    const std::string out = sim_.Run("retrieve " + in.string());
    const auto line = out.find("2-spam.eml");
    EXPECT_NE(line, std::string::npos) << out;
    spam_ = out.substr(out.rfind('\n', line) + 1);
    spam_ = spam_.substr(0, spam_.find('\t'));
  }

  // Runs a menu item on the spam with the answers given; answers its output.
  std::string Report(const std::string& item, const std::string& answers) {
    const std::string file = sim_.Data() + "/answers.txt";
    std::ofstream(file) << answers;
    int status = -1;
    const std::string out = sim_.Run("--answers " + file + " run '" + item + "' --select '" + spam_ + "'", &status);
    EXPECT_EQ(status, 0) << out;
    return out;
  }
  std::string Mail() { return sim_.Run("show '" + spam_ + "'"); }

  test::SimSession sim_;
  test::ReportServerProcess sites_;
  test::ListServerProcess list_;
  std::string spam_;
};

TEST_F(ReportingE2E, SpamCopLoginPostAndTrackingAddress) {
  ASSERT_NE(sim_.PluginText("Sparrel.ini").find("SpamCopReg=Enable"), std::string::npos);
  const std::string out = Report("SpamCopに送信", "yes\nsubmit 1\n");
  // The login as the service's form expects it, then the whole mail posted.
  const auto logins = sites_.Records("POST", "/mcgi");
  ASSERT_EQ(logins.size(), 1u) << out;
  EXPECT_EQ(logins[0].body,
            "username=demo%40example.org&password=p%26ss%3dw0rd&duration=%2B12h&action=cookielogin&returnurl=");
  const auto posts = sites_.Records("POST", "/sc");
  ASSERT_EQ(posts.size(), 2u) << out;  // the spam, then the user's confirmation
  // The mail as stored (the filter's lines put before the header).
  const auto part = posts[0].body.find("name=\"spam\"\r\n\r\nX-Sparrel-");
  ASSERT_NE(part, std::string::npos) << posts[0].body;
  EXPECT_NE(posts[0].body.find(kSpam, part), std::string::npos) << posts[0].body;
  EXPECT_NE(posts[0].Header("Content-Type").find("multipart/form-data; boundary="), std::string::npos);
  EXPECT_NE(Mail().find("X-Sparrel-SpamCopID: " + sites_.Url("/sc?id=1000")), std::string::npos);
  EXPECT_NE(out.find("[form Form3] hidden"), std::string::npos) << "the final page closes the window: " << out;
  const std::string log = sim_.PluginText("Sparrel.log");
  EXPECT_EQ(log.find("p&ss=w0rd"), std::string::npos) << "the password reached the log";
}

TEST_F(ReportingE2E, AbuseReportFromTheInvestigationToTheComposeWindow) {
  const std::string out = Report("メール調査後abuse宛に送信",
                                 "yes\nok\ncheck Candidate1\ntype LabeledEdit1 extra@example.net\nclick Button1\nok\n"
                                 "file " SPARREL_TEMPLATES "/abuse-report.tml\nok\n");
  const auto posts = sites_.Records("POST", "/hdpar");
  ASSERT_EQ(posts.size(), 1u) << out;
  EXPECT_EQ(posts[0].body.rfind("acc=sparrel_ab&param=", 0), 0u);
  EXPECT_NE(posts[0].body.find("Received%3a+from+mx1.relay.example.net"), std::string::npos) << posts[0].body;
  // The contacts the site named, sorted; the first one ticked, one typed.
  EXPECT_NE(out.find("Candidate1: abuse@relay.example.net"), std::string::npos) << out;
  EXPECT_NE(out.find("Candidate2: abuse@spam-sender.example"), std::string::npos) << out;
  const auto compose = out.find("compose: ");
  ASSERT_NE(compose, std::string::npos) << out;
  EXPECT_NE(out.find("To: extra@example.net, abuse@relay.example.net", compose), std::string::npos) << out;
  EXPECT_NE(out.find("X-Disposal-Request: yes", compose), std::string::npos) << out;
  EXPECT_NE(out.find("Cheap watches", compose), std::string::npos) << out;
  EXPECT_NE(Mail().find("X-Sparrel-SendComment: abuse_mail_send"), std::string::npos);
}

TEST_F(ReportingE2E, ATemplateNamesItsOwnDestination) {
  const std::string out = Report("その他へ送信", "yes\nfile " SPARREL_TEMPLATES "/report-to-isp.tml\nok\n");
  const auto compose = out.find("compose: ");
  ASSERT_NE(compose, std::string::npos) << out;
  EXPECT_NE(out.find("To: abuse@isp.example", compose), std::string::npos) << out;
  EXPECT_NE(out.find("Subject: Unsolicited mail from your network: Cheap watches", compose), std::string::npos) << out;
  EXPECT_TRUE(sites_.Records().empty()) << "nothing is posted for a report through a template";
  EXPECT_NE(Mail().find("X-Sparrel-SendComment: etc_mail_send"), std::string::npos);
}

}  // namespace
}  // namespace sparrel
