/*
 * Tests the abuse-contact lookup for a spam mail. ReadLookupPage turns an investigation result
 * page into a fromSite flag and a sorted, de-duplicated list of candidates, and the check-and-send
 * command links the steps together. In the flow tests, the fixture's scripted browser receives the
 * post of the mail header. The form host's onShow callback plays the user, first on the web form
 * and then on the destination form, which opens from inside Browser().Load. forms.openFiles
 * answers the template file dialog. Settings, counters, the host's mails and the log all come from
 * ReportTest, and the results are read back from that shared state.
 */
#include "plugin/report/abuse_lookup.hpp"

#include <algorithm>

#include "platform/files.hpp"
#include "plugin/core/form_encoding.hpp"
#include "plugin/core/text.hpp"
#include "plugin/report/investigation.hpp"
#include "tests/report/report_fixture.hpp"

namespace sparrel::test {
namespace {

using platform::Answer;
using platform::forms::Form;

// The doubled and trailing blanks in Subject show that %s is trimmed in the composed subject,
// while the quoted header inside the body keeps them. The quoted display name shows that %f copies
// the From value whole.
const std::string kSpam =
    "From: \"Seller\" <seller@spam.test>\r\nTo: me@example.com\r\nSubject:  Cheap pills \r\n"
    "Date: Tue, 15 Dec 2026 09:00:00 +0900\r\n\r\nBuy now.\r\n";

// The page starts with the HDPAR marker, which makes ReadLookupPage report it as the site's page,
// and ends each address with a blank, which is what closes an address in the cases below.
std::string ResultPage(const std::vector<std::string>& addresses) {
  std::string page = "<P>HDPAR result</P>\r\n";
  for (const auto& a : addresses) page += "<B>ABUSENET</B> " + a + " (network)<BR>\r\n";
  return page;
}

TEST(AbuseLookupPage, CandidatesAreTheAddressesAfterEachMarkerSortedOnce) {
  struct Case {
    std::string page;
    bool fromSite;
    std::vector<std::string> candidates;
  };
  // HDPAR and the marker are matched without regard to case. An address runs up to the next blank,
  // even across a second marker. A page without HDPAR still yields its candidates but reports
  // fromSite false.
  for (const Case& c : {
           Case{ResultPage({"b@isp.test", "a@isp.test", "b@isp.test", "B@ISP.TEST"}), true, {"a@isp.test", "b@isp.test"}},
           Case{"hdpar\r\n<b>abusenet</b> low@isp.test x\r\n", true, {"low@isp.test"}},
           // Lines are joined without a separator: an address without a blank after it runs into the next line.
           Case{"HDPAR\r\n<B>ABUSENET</B> end@isp.test\r\n", true, {""}},
           Case{"HDPAR\r\n<B>ABUSENET</B> a@x.test<B>ABUSENET</B> b@y.test z\r\n", true, {"a@x.test<B>ABUSENET</B>"}},
           Case{"HDPAR only\r\n", true, {}},
           Case{"<B>ABUSENET</B> a@x.test y\r\n", false, {"a@x.test"}},
           Case{"", false, {}},
       }) {
    SCOPED_TRACE(c.page);
    const LookupPage page = ReadLookupPage(c.page);
    EXPECT_EQ(page.fromSite, c.fromSite);
    EXPECT_EQ(page.candidates, c.candidates);
  }
}

// i % 1000 yields a0 to a999, each 200 times, so the 200000 markers must collapse to exactly 1000
// candidates.
TEST(AbuseLookupPage, AHugePageOfMarkersIsReadInOnePass) {
  std::string page = "HDPAR\r\n";
  for (int i = 0; i < 200000; ++i) page += "<B>ABUSENET</B> a" + std::to_string(i % 1000) + "@x.test y\r\n";
  EXPECT_EQ(ReadLookupPage(page).candidates.size(), 1000u);
}

class AbuseTest : public ReportTest {
 protected:
  std::string WriteTemplate(const std::string& name, const std::string& text) {
    const std::string path = env.DataFolder() + name;
    EXPECT_TRUE(platform::WriteFileAtomic(path, text));
    return path;
  }
};

TEST_F(AbuseTest, ALookupOffersTheCandidatesAndComposesTheReportFromTheTemplate) {
  UseMail(kSpam);
  const std::string header = Api().Header(mailId).value_or("");
  const std::vector<std::string> seven{"g@isp.test", "f@isp.test", "e@isp.test", "d@isp.test",
                                       "c@isp.test", "b@isp.test", "a@isp.test"};
  // %a takes the sender's address, %s the trimmed subject and %f the whole From value, as the
  // expectations on the composed mail show.
  forms.openFiles = {WriteTemplate("abuse.tml", "Subject: Spam from %a (%s)\r\n\r\nDear operator,\r\nsee %f.\r\n")};
  env.ui.answers = {Answer::Yes};
  // The web form's callback runs the lookup by loading a result page. The destination form is
  // shown and answered inside that Load, before it returns to this callback.
  forms.onShow = [&](Form& form) {
    if (form.name() == kWebFormName) {
      EXPECT_TRUE(Web().abuseMode);
      Browser().Load(ResultPage(seven));
      EXPECT_FALSE(form.visible);  // the destination form's OK closed it
      return;
    }
    ASSERT_EQ(form.name(), kDestFormName);
    EXPECT_EQ(form.root().caption, Sj("処置依頼先の指定"));
    const auto& boxes = form.At(kDestCandidates).children();
    ASSERT_EQ(boxes.size(), 7u);
    EXPECT_EQ(form.At(kDestCandidates).columns, 2);
    EXPECT_EQ(boxes[0]->caption, "a@isp.test");
    ASSERT_EQ(form.Click(boxes[0]->name), "");
    ASSERT_EQ(form.Click(boxes[2]->name), "");
    ASSERT_EQ(form.Click(kDestOkButton), "");
  };
  EXPECT_EQ(CmdCheckSend(), 0);
  EXPECT_EQ(forms.shown, (std::vector<std::string>{kWebFormName, kDestFormName}));

  const auto& request = Browser().requests.at(0);
  EXPECT_EQ(request.url, "http://investigate.test/cgi");
  // The check-and-send command posts acc=sparrel_ab with the form-encoded header, while the plain
  // investigation further down posts acc=sparrel_ch.
  EXPECT_EQ(request.postData, "acc=sparrel_ab&param=" + FormEncode(header));
  EXPECT_EQ(request.flags, 12u);
  // Nothing typed, two ticked: the destinations begin with "," (the mail
  // client leaves the empty entry out of the compose window's To).
  EXPECT_TRUE(std::any_of(env.ui.boxes.begin(), env.ui.boxes.end(), [](const auto& box) {
    return ContainsText(box.text, Sj("「,a@isp.test,c@isp.test」宛にメールを送信します。"));
  }));
  const auto& mail = Composed();
  EXPECT_EQ(mail.Field("To").value_or(""), "a@isp.test, c@isp.test");
  EXPECT_EQ(mail.Field("Subject").value_or(""), "Spam from seller@spam.test (Cheap pills)");
  EXPECT_EQ(mail.Field("X-Disposal-Request").value_or(""), "yes");
  // The body is the template's lines with their placeholders filled, then a fixed separator line
  // and three empty lines, then the original header and body of the reported mail.
  EXPECT_TRUE(StartsWith(mail.body, "Dear operator,\r\nsee \"Seller\" <seller@spam.test>.\r\n"
                                    "   ----- The original message was received -----\r\n\r\n\r\n\r\n"))
      << mail.body;
  EXPECT_TRUE(ContainsText(mail.body, "Subject:  Cheap pills \r\n"));
  EXPECT_TRUE(ContainsText(mail.body, "Buy now."));

  // This header is what makes a later run on the same mail ask first, as
  // AMailAlreadyReportedAsksFirstAndNoPostsNothing shows.
  EXPECT_EQ(Field("X-Sparrel-SendComment"), "abuse_mail_send");
  EXPECT_EQ(TodayCount(kRowAbuse), "1");
  EXPECT_FALSE(Web().abuseMode);
  EXPECT_FALSE(Destination().composing);
  EXPECT_TRUE(Reports().fields.headerText.empty());
  ASSERT_EQ(forms.openRequests.size(), 1u);
  EXPECT_EQ(forms.openRequests[0].filter, Sj("ﾃﾝﾌﾟﾚｰﾄﾌｧｲﾙ(*.tml)|*.tml"));
  EXPECT_TRUE(forms.openRequests[0].folder.ends_with("#Tml")) << forms.openRequests[0].folder;
  EXPECT_TRUE(InOrder(Log(), {" [Abuse Send]Start", " [Abuse Send]Mail FromAddr seller@spam.test",
                              " [Abuse Send]From Open seller@spam.test", " [Web Form]Abuse Send",
                              " [Web Form]Abuse Find 7", " [Web Form]Select Form Start", " [Abuse]Start",
                              " [Web Form]Close", " [ComposeMail]OK", " [Abuse]End...",
                              " [Abuse Send]End seller@spam.test"}));
  // Candidates found: their message, then the destinations and the template's.
  EXPECT_EQ(BoxTexts().size(), 4u);
}

TEST_F(AbuseTest, SixCandidatesTakeOneColumnAndSevenTwo) {
  for (std::size_t n : {1u, 6u, 7u}) {
    // SetCandidates keeps every entry, even n copies of one address, and switches to two columns
    // only above six.
    Destination().SetCandidates(std::vector<std::string>(n, "a@isp.test"));
    EXPECT_EQ(Destination().form().At(kDestCandidates).columns, n > 6 ? 2 : 1) << n;
    EXPECT_EQ(Destination().form().At(kDestCandidates).children().size(), n);
  }
}

TEST_F(AbuseTest, APageNotFromTheSiteShowsNoFormAndClosingTheWindowEndsTheLookup) {
  UseMail(kSpam);
  env.ui.answers = {Answer::Yes};
  forms.onShow = [&](Form& form) {
    ASSERT_EQ(form.name(), kWebFormName);
    // A page without the HDPAR marker is not taken as the site's page, so no destination form
    // follows and a notice box is shown instead.
    Browser().Load("<P>Server error</P>");
  };
  EXPECT_EQ(CmdCheckSend(), 0);
  EXPECT_EQ(forms.shown, std::vector<std::string>{kWebFormName});
  EXPECT_EQ(env.ui.boxes.back().text, Sj("サーバーに接続できませんでした。\r\n\r\nネットワークの確認を行って見てください。\r\nネットワークに問題がない場合サーバーが落ちている可能性があります。\r\nその場合、しばらくお待ち下さい...\r\n\r\n（Kestrix!を再起動すると処置依頼調査先サイトがランダムで変更されます。\r\n２サイトが登録されていますので再起動で参照先が変わり\r\n処置依頼調査サイトに繋がる場合もあります。）"));
  EXPECT_FALSE(Web().abuseMode);
  // A later result page runs no lookup.
  Browser().Load(ResultPage({"a@isp.test"}), "http://investigate.test/late");
  EXPECT_EQ(forms.shown.size(), 1u);
  EXPECT_TRUE(env.host.host().composeWindows.empty());
}

TEST_F(AbuseTest, NoCandidateStillOffersTheFormAndSpamSendCheckSilencesOnlyTheGuidance) {
  // With spamSendCheck on, no message box appears at all, yet the lookup, the destination form and
  // the template dialog still run.
  CurrentSettings().spamSendCheck = "On";
  UseMail(kSpam);
  forms.onShow = [&](Form& form) {
    // The page has HDPAR but no marker: it counts as the site's page but holds no candidate, so
    // the destination form opens empty and an address can only be typed.
    if (form.name() == kWebFormName) return Browser().Load("<P>HDPAR: nothing found</P>");
    EXPECT_TRUE(form.At(kDestCandidates).children().empty());
    ASSERT_EQ(form.Type(kDestAddress, "Abuse@ISP.test"), "");
    ASSERT_EQ(form.PressEscape(), "");
  };
  EXPECT_EQ(CmdCheckSend(), 0);  // the template dialog is cancelled
  EXPECT_TRUE(env.ui.boxes.empty());
  // forms.openFiles is left empty here, so the single template request gets no file and nothing is
  // composed.
  EXPECT_EQ(forms.openRequests.size(), 1u);
  EXPECT_TRUE(env.host.host().composeWindows.empty());
  EXPECT_TRUE(InOrder(Log(), {" [Web Form]No Found...", " [Abuse]Start", " [Abuse]End..."}));
  EXPECT_EQ(Log().find(" [Abuse]Template OK"), std::string::npos);
}

TEST_F(AbuseTest, AMailAlreadyReportedAsksFirstAndNoPostsNothing) {
  // The header value is padded with blanks and is still recognised as a sent report.
  UseMail("X-Sparrel-SendComment:  abuse_mail_send \r\n" + kSpam);
  env.ui.answers = {Answer::No};
  EXPECT_EQ(CmdCheckSend(), 1);
  ASSERT_EQ(env.ui.boxes.size(), 1u);
  EXPECT_EQ(env.ui.boxes[0].caption, Sj("Spamメール処置依頼作成"));
  // browsers.made is checked first, so Browser() is only reached when a browser was created.
  EXPECT_TRUE(browsers.made.empty() || Browser().requests.empty());
  EXPECT_EQ(TodayCount(kRowAbuse), "0");
}

TEST_F(AbuseTest, TheInvestigationOnlyShowsTheResultPage) {
  UseMail(kSpam);
  env.ui.answers = {Answer::Yes};
  // This is the same kind of result page as above, but CmdCheck only displays it: no destination
  // form is shown, and the confirmation names the fixture's site.
  forms.onShow = [&](Form&) { Browser().Load(ResultPage({"a@isp.test"})); };
  EXPECT_EQ(CmdCheck(), 0);
  EXPECT_EQ(Browser().requests.at(0).postData, "acc=sparrel_ch&param=" + FormEncode(Api().Header(mailId).value_or("")));
  EXPECT_EQ(forms.shown, std::vector<std::string>{kWebFormName});
  EXPECT_TRUE(ContainsText(env.ui.boxes.at(0).text, Sj("「Site One」に下記のデータが送信されます。")));
  EXPECT_TRUE(InOrder(Log(), {" [Spam Investigation]Start", " [Spam Investigation]hdpar http://investigate.test/cgi",
                              " [Spam Investigation]OK"}));
}

}  // namespace
}  // namespace sparrel::test
