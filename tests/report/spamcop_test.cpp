/*
 * Tests the SpamCop report command, in which the web window drives a sequence of steps. A
 * form-encoded cookie login is posted first. The welcome page then triggers one multipart post of
 * the mail source, the tracking page supplies the address stored in the mail's X-Sparrel-SpamCopID
 * header, and a final page closes the window. Each step runs from Browser().Load inside the form
 * host's onShow callback, and only while spamCopMode is set. The later tests cover the
 * confirmation setting, re-showing the tracking page of a reported mail, the choice of boundary,
 * tracking-link extraction and password masking.
 */
#include "plugin/report/spamcop.hpp"

#include "plugin/core/text.hpp"
#include "plugin/report/spamcop_forms.hpp"
#include "tests/report/report_fixture.hpp"

namespace sparrel::test {
namespace {

using platform::Answer;
using platform::forms::Form;

const std::string kSpam =
    "From: Seller <seller@spam.test>\r\nTo: me@example.com\r\nSubject: Cheap pills\r\n"
    "Date: Tue, 15 Dec 2026 09:00:00 +0900\r\n\r\nBuy now.\r\n";

// The submission as the service expects it, byte for byte.
std::string ExpectedPost(const std::string& source, const std::string& boundary) {
  // Five parts in a fixed order, each headed by the delimiter; the closing delimiter ends with
  // "--" and no line break.
  const std::string d = "--" + boundary;
  return d + "\r\nContent-Disposition: form-data; name=\"action\"\r\n\r\nsubmit\r\n" + d +
         "\r\nContent-Disposition: form-data; name=\"oldverbose\"\r\n\r\n1\r\n" + d +
         "\r\nContent-Disposition: form-data; name=\"spam\"\r\n\r\n" + source + "\r\n" + d +
         "\r\nContent-Disposition: form-data; name=\"x1\"\r\n\r\nProcess Spam\r\n" + d +
         "\r\nContent-Disposition: form-data; name=\"verbose\"\r\n\r\n1\r\n" + d + "--";
}

class SpamCopTest : public ReportTest {
 protected:
  // Counts the calls of the registration callback handed to CmdSendSpamCop; the comma expression
  // increments the count and then returns 0.
  int registrations = 0;
  int Run() {
    return CmdSendSpamCop([this] { return ++registrations, 0; });
  }
};

TEST_F(SpamCopTest, ARunLogsInPostsTheSourceOnceTakesTheTrackingAddressAndClosesOnTheFinalPage) {
  auto& s = CurrentSettings();
  s.spamCopWeb = "p&w=+%";  // every character that would change a form body
  // With spamCopAndReg on, the registration callback runs once when the tracking page arrives.
  s.spamCopAndReg = "True";
  UseMail(kSpam);
  const std::string source = Api().Source(mailId).value_or("");
  env.ui.answers = {Answer::Yes};
  forms.onShow = [&](Form& form) {
    ASSERT_EQ(form.name(), kWebFormName);
    auto& b = Browser();
    ASSERT_EQ(b.requests.size(), 1u);
    EXPECT_TRUE(Web().spamCopMode);
    b.Load("<P>Welcome, me@example.com</P>");
    ASSERT_EQ(b.requests.size(), 2u);
    // The lowercase welcome page still counts as a welcome page, but no second post follows, so
    // the source is posted once per run.
    b.Load("<P>welcome, me@example.com</P>");  // the post answered by the welcome page again
    EXPECT_EQ(b.requests.size(), 2u);
    // Loaded at the report address, the tracking page sets the header and runs the registration,
    // yet the window stays open.
    b.Load("<P>Here is your TRACKING URL - <A href=\"http://spamcop.test/sc?id=77\">link</A></P>", "http://spamcop.test/sc");
    EXPECT_EQ(Field("X-Sparrel-SpamCopID"), "http://spamcop.test/sc?id=77");
    EXPECT_EQ(registrations, 1);
    EXPECT_TRUE(form.visible);  // the user confirms on the service's page
    b.Load("<P>Report another spam?</P>", "http://spamcop.test/sc?action=send");
    EXPECT_FALSE(form.visible);
  };
  EXPECT_EQ(Run(), 0);
  ASSERT_EQ(forms.shown, std::vector<std::string>{kWebFormName});

  const auto& requests = Browser().requests;
  EXPECT_EQ(requests[0].url, "http://spamcop.test/mcgi");
  // The password's &, =, + and % are percent-encoded, so they cannot split or end a field.
  EXPECT_EQ(requests[0].postData,
            "username=me%40example.com&password=p%26w%3d%2b%25&duration=%2B12h&action=cookielogin&returnurl=");
  EXPECT_EQ(requests[0].headers, "Content-Type: application/x-www-form-urlencoded\r\n");
  EXPECT_EQ(requests[1].url, "http://spamcop.test/sc");
  EXPECT_EQ(requests[1].headers, "Referer: http://spamcop.test/sc\r\nContent-Type: multipart/form-data; boundary="
                                 "---------------------------265001916915724\r\n");
  EXPECT_EQ(requests[1].postData, ExpectedPost(source, "---------------------------265001916915724"));

  EXPECT_FALSE(Web().spamCopMode);
  EXPECT_EQ(Web().Status(), Sj("SpamCopへの通報が終わりました。"));
  EXPECT_EQ(TodayCount(kRowSpamCop), "1");
  const std::string log = Log();
  // The logged login body shows the password as eight asterisks, and the two checks after this one
  // find neither the raw nor the encoded password.
  EXPECT_TRUE(InOrder(log, {" [SpamCop Send]Start", " [Form3]Show", " [Web Form]URL http://spamcop.test/mcgi",
                            "password=********&duration", " [Web Form]Welcom!",
                            " [Web Form]SpamCop Post Start", " [Web Form]Report!",
                            " [Web Form] http://spamcop.test/sc?id=77", " [Web Form]Close"}));
  EXPECT_EQ(log.find("p&w"), std::string::npos);
  EXPECT_EQ(log.find("p%26w"), std::string::npos);
  // The placement was saved by the close.
  EXPECT_EQ(platform::ReadProfileValue(env.PluginFolder() + "Sparrel.ini", "Form3", "Width", ""), "694");
}

TEST_F(SpamCopTest, AFailedLoginPostsNothingAndClosingTheWindowEndsTheRun) {
  UseMail(kSpam);
  env.ui.answers = {Answer::Yes};
  forms.onShow = [&](Form& form) {
    // A page without a welcome line means a failed login, so the source is never posted.
    Browser().Load("<P>Login failed</P>");
    EXPECT_EQ(Browser().requests.size(), 1u);
    ASSERT_EQ(form.Click(kWebCloseButton), "");
  };
  EXPECT_EQ(Run(), 0);
  EXPECT_FALSE(Web().spamCopMode);
  // A page that arrives after the run was abandoned runs no step of it.
  Browser().Load("<P>Welcome, me@example.com</P>", "http://spamcop.test/late");
  EXPECT_EQ(Browser().requests.size(), 1u);
  EXPECT_EQ(Field("X-Sparrel-SpamCopID"), "");
  EXPECT_EQ(TodayCount(kRowSpamCop), "1");  // counted at the login, whatever the outcome
}

TEST(SpamCopConfirmation, IsAskedUnlessSpamSendCheckIsOnAndADeclineSendsNothing) {
  struct Case {
    std::string spamSendCheck;
    Answer answer;
    int result;
    std::size_t boxes;
  };
  for (const Case& c : {Case{"Off", Answer::No, 1, 1}, Case{"Off", Answer::Yes, 0, 1}, Case{"On", Answer::No, 0, 0}}) {
    SCOPED_TRACE(c.spamSendCheck);
    // A fresh ReportEnvironment for each case restores the fixture's settings, browsers and
    // counters; each case sets spamSendCheck itself after construction.
    ReportEnvironment r;
    CurrentSettings().spamSendCheck = c.spamSendCheck;
    r.UseMail(kSpam);
    r.env.ui.answers = {c.answer};
    EXPECT_EQ(CmdSendSpamCop({}), c.result);
    ASSERT_EQ(r.env.ui.boxes.size(), c.boxes);
    if (c.boxes) {
      EXPECT_TRUE(ContainsText(r.env.ui.boxes[0].text, "Cheap pills"));
    }
    // An accepted run makes exactly one request here, the login; a declined run may not even
    // create a browser.
    const std::size_t posted = r.browsers.made.empty() ? 0 : r.Browser().requests.size();
    EXPECT_EQ(posted, c.result == 0 ? 1u : 0u);
    EXPECT_EQ(r.TodayCount(kRowSpamCop), c.result == 0 ? "1" : "0");
  }
}

TEST_F(SpamCopTest, AReportedMailOnlyShowsItsTrackingPageAgainAndOnlyAWebAddress) {
  struct Case {
    std::string tracking;
    Answer answer;
    int result;
    bool shown;
  };
  for (const Case& c : {Case{"http://spamcop.test/sc?id=1", Answer::Yes, 0, true},
                        Case{"https://spamcop.test/sc?id=1", Answer::Yes, 0, true},
                        Case{"file:///etc/passwd", Answer::Yes, 1, false},
                        Case{"http://spamcop.test/sc?id=1", Answer::No, 1, false}}) {
    SCOPED_TRACE(c.tracking);
    forms.shown.clear();
    UseMail("X-Sparrel-SpamCopID: " + c.tracking + "\r\n" + kSpam);
    env.ui.answers = {c.answer};
    // Requests are counted before the run because the cases share one fixture and its browser.
    const std::size_t before = browsers.made.empty() ? 0 : Browser().requests.size();
    EXPECT_EQ(Run(), c.result);
    // One operand is a temporary, so the conditional yields a copy, which is bound to the
    // reference.
    const auto& requests = browsers.made.empty() ? std::vector<platform::BrowserRequest>{} : Browser().requests;
    ASSERT_EQ(requests.size(), before + (c.shown ? 1u : 0u));
    // A reported mail gets a plain GET of its tracking address under the confirmation caption and
    // does not enter spamCopMode, so nothing is reported again and the count stays 0.
    if (c.shown) {
      EXPECT_EQ(requests.back().url, c.tracking);
      EXPECT_EQ(requests.back().postData, "");
      EXPECT_EQ(Web().form().root().caption, Sj("SpamCopへの通報確認"));
      EXPECT_FALSE(Web().spamCopMode);
    }
    EXPECT_EQ(forms.shown.size(), c.shown ? 1u : 0u);
  }
  EXPECT_EQ(TodayCount(kRowSpamCop), "0");
}

TEST(SpamCopForms, TheBoundaryChangesOnlyWhenTheSourceHoldsIt) {
  const std::string fixed(kSpamCopBoundary);
  EXPECT_EQ(SpamCopBoundaryFor("Subject: x\r\n\r\nbody"), fixed);
  // The source holds the fixed boundary both as a delimiter line and with a suffix, so another
  // boundary must be chosen that occurs nowhere in the source.
  const std::string source = "Subject: x\r\n\r\n--" + fixed + "\r\nnot the end\r\n--" + fixed + "x1\r\n";
  const std::string boundary = SpamCopBoundaryFor(source);
  EXPECT_EQ(source.find(boundary), std::string::npos);
  // The whole source sits in the "spam" part: no delimiter line before its end.
  const std::string body = SpamCopPostBody(source, boundary);
  EXPECT_EQ(body, ExpectedPost(source, boundary));
  // The +2 is the CRLF after the source: the first delimiter after the source follows it directly,
  // so no line inside the source closes the part.
  EXPECT_EQ(body.find("--" + boundary, body.find(source)), body.find(source) + source.size() + 2);
}

TEST(SpamCopForms, TheTrackingAddressIsTheFirstLinkAfterTheMarkerOrOnThePage) {
  struct Case {
    std::string page, url;
  };
  // The first link after the marker is taken, otherwise the first link on the page; a link without
  // its closing quote yields an empty address.
  for (const Case& c : {
           Case{"<A href=\"http://x/0\">a</A> Here is your TRACKING URL <A href=\"http://x/1\">b</A>", "http://x/1"},
           // Another case of the marker: the whole page is searched.
           Case{"<A href=\"http://x/0\">a</A> here is your tracking url <A href=\"http://x/1\">b</A>", "http://x/0"},
           Case{"Here is your TRACKING URL <a href=\"http://x/2\">b</a>", "http://x/2"},
           Case{"Here is your TRACKING URL, no link", ""},
           Case{"Here is your TRACKING URL <A href=\"http://x/3", ""},
       }) {
    SCOPED_TRACE(c.page);
    EXPECT_EQ(TrackingUrlOf(c.page), c.url);
  }
  EXPECT_EQ(MaskPasswordFields("username=a&password=p%26w&x=1"), "username=a&password=********&x=1");
  // "password=" inside an encoded value is not a field name, so the text stays as it is.
  EXPECT_EQ(MaskPasswordFields("acc=1&param=password%3dx"), "acc=1&param=password%3dx");
}

}  // namespace
}  // namespace sparrel::test
