// sparrel-report-server as the plug-in's end-to-end tests use it: SpamCop's
// pages with the texts the plug-in reads and the session cookie they need,
// the investigation site's contact lines, the web-check page, and the record
// of what was received, byte for byte.
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <string>

#include "platform/loopback_listener.hpp"
#include "tests/support/report_server_process.hpp"

namespace sparrel::test {
namespace {

// Submissions use this boundary unless a test passes another one; one test builds a second
// boundary by appending "x" to it.
constexpr const char* kBoundary = "---------------------------265001916915724";

// Each byte passes through unsigned char, so bytes above 127 never reach tolower as negative
// values; tests use this to search page text regardless of case.
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// The submission body the way the plug-in builds it: the five fields, each
// part's lines ended by CR LF, no line break after the closing delimiter.
std::string SubmissionBody(const std::string& spam, const std::string& boundary = kBoundary) {
  // Each part opens with "--" and the boundary, and the closing delimiter is that same text
  // followed by "--"; for boundary "B" the body ends in "--B--".
  const std::string d = "--" + boundary;
  // The value goes in unchanged, so a value holding a line equal to the delimiter ends its part
  // early on the receiving side, as the boundary test relies on.
  auto part = [&](const std::string& name, const std::string& value) {
    return d + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
  };
  return part("action", "submit") + part("oldverbose", "1") + part("spam", spam) + part("x1", "Process Spam") +
         part("verbose", "1") + d + "--";
}

// Percent-encodes every byte that is not a letter or digit, with upper-case hex; a space becomes
// "%20", never "+". Example: ':' is 0x3A, so c >> 4 gives '3' and c & 15 gives 'A', making "%3A".
std::string FormEncode(const std::string& text) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c)) out += static_cast<char>(c);
    else out += {'%', hex[c >> 4], hex[c & 15]};
  }
  return out;
}

// Carries one cookie across requests the way a browser would: every request sends the stored
// cookie, and every answer with Set-Cookie replaces it. Redirects are not followed, so tests can
// see a 303 and its Location.
class Browser {
 public:
  explicit Browser(const std::string& base) : client_(base) { client_.set_follow_location(false); }
  httplib::Result Post(const std::string& path, const std::string& body, const std::string& type) {
    return Keep(client_.Post(path.c_str(), Headers(), body, type.c_str()));
  }
  httplib::Result Get(const std::string& path) { return Keep(client_.Get(path.c_str(), Headers())); }
  // The user and password are put into the body unchanged, so callers must pass them already
  // form-encoded.
  httplib::Result Login(const std::string& user, const std::string& password) {
    return Post("/mcgi",
                "username=" + user + "&password=" + password + "&duration=%2B12h&action=cookielogin&returnurl=",
                "application/x-www-form-urlencoded");
  }
  // The same boundary goes into both the body and the Content-Type, so passing another boundary
  // changes both together.
  httplib::Result Submit(const std::string& spam, const std::string& boundary = kBoundary) {
    return Post("/sc", SubmissionBody(spam, boundary), "multipart/form-data; boundary=" + boundary);
  }
  void SetCookie(const std::string& cookie) { cookie_ = cookie; }

 private:
  httplib::Headers Headers() const {
    return cookie_.empty() ? httplib::Headers{} : httplib::Headers{{"Cookie", cookie_}};
  }
  // Only the name=value before the first ';' is kept, dropping cookie attributes; an answer
  // without Set-Cookie leaves the earlier cookie in place.
  httplib::Result Keep(httplib::Result result) {
    if (result && result->has_header("Set-Cookie")) {
      const std::string value = result->get_header_value("Set-Cookie");
      cookie_ = value.substr(0, value.find(';'));
    }
    return result;
  }
  httplib::Client client_;
  std::string cookie_;
};

// The tracking address between `<a href="` and the next `">`, as the plug-in cuts it.
std::string TrackingLink(const std::string& page) {
  // Only the first link on the page is found; 9 is the length of `<a href="`. A missing marker
  // gives "", which the result-mode test reads as a page without a link.
  const auto open = page.find("<a href=\"");
  if (open == std::string::npos) return "";
  const auto close = page.find("\">", open + 9);
  return close == std::string::npos ? "" : page.substr(open + 9, close - open - 9);
}

// The password holds '&', '=', '+' and '%', so a login body that sends it without encoding decodes
// to something else and cannot match.
const std::vector<std::string> kAccount{"--spamcop-user", "reporter@example.jp", "--spamcop-password", "p&ss=w+rd%"};

TEST(ReportServerSpamCop, WholeRunFromLoginToFinalPageIsRecordedByteForByte) {
  ReportServerProcess server(kAccount);
  Browser browser(server.BaseUrl());
  // The same account encoded by hand: '@' as %40, '&' as %26, '=' as %3d, '+' as %2b and '%' as
  // %25, with lower-case hex unlike FormEncode.
  const std::string login = "username=reporter%40example.jp&password=p%26ss%3dw%2brd%25&duration=%2B12h"
                            "&action=cookielogin&returnurl=";
  auto welcome = browser.Post("/mcgi", login, "application/x-www-form-urlencoded");
  ASSERT_TRUE(welcome);
  EXPECT_EQ(welcome->status, 200);
  EXPECT_NE(Lower(welcome->body).find("welcome, reporter@example.jp"), std::string::npos);
  EXPECT_NE(welcome->get_header_value("Set-Cookie").find("sc_session="), std::string::npos);

  const std::string spam = "From: a@spam.example\r\nSubject: offer\r\n\r\nbuy\r\n";
  auto result = browser.Submit(spam);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->status, 200);
  EXPECT_NE(result->body.find("Here is your TRACKING URL"), std::string::npos);
  const std::string tracking = TrackingLink(result->body);
  // rfind with position 0 only tests that the link starts with the server's own /sc?id= address.
  EXPECT_EQ(tracking.rfind(server.BaseUrl() + "/sc?id=", 0), 0u) << result->body;
  EXPECT_EQ(result->body.find("Report another spam?"), std::string::npos);

  // A person confirms the report with the page's form.
  const auto id = tracking.substr(tracking.find("id=") + 3);
  // The id runs from just after the first "id=" to the end of the link and is posted back as the
  // reports field, the way the confirmation form sends it.
  auto final = browser.Post("/sc", "action=sendreport&reports=" + id, "application/x-www-form-urlencoded");
  ASSERT_TRUE(final);
  EXPECT_NE(final->body.find("Report another spam?"), std::string::npos);

  // A fresh Browser has no cookie, so the tracking page is read without the session; its path is
  // the link minus the base URL.
  auto page = Browser(server.BaseUrl()).Get(tracking.substr(server.BaseUrl().size()));
  ASSERT_TRUE(page);
  EXPECT_NE(page->body.find("report sent"), std::string::npos);
  // The page states the spam's size: here 22 + 16 + 2 + 5 = 45 bytes, so it must contain "45
  // bytes".
  EXPECT_NE(page->body.find(std::to_string(spam.size()) + " bytes"), std::string::npos);

  // Records matches the path without its query, and Header compares names without regard to case,
  // so "content-type" finds the Content-Type line.
  const auto logins = server.Records("POST", "/mcgi");
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_EQ(logins[0].body, login);
  EXPECT_EQ(logins[0].Header("content-type"), "application/x-www-form-urlencoded");
  const auto posts = server.Records("POST", "/sc");
  // Two POSTs to /sc arrive, the submission and then the confirmation; the first must equal a
  // freshly built SubmissionBody byte for byte.
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(posts[0].body, SubmissionBody(spam));
  EXPECT_EQ(posts[0].Header("Content-Type"), std::string("multipart/form-data; boundary=") + kBoundary);
  EXPECT_NE(posts[0].Header("Cookie").find("sc_session="), std::string::npos);
  // The recorded target keeps its query, so it must equal the path part of the tracking link
  // exactly.
  EXPECT_EQ(server.Records("GET", "/sc").at(0).target, tracking.substr(server.BaseUrl().size()));
}

TEST(ReportServerSpamCop, RefusedLoginsAndPostsWithoutSessionGiveNoWelcomeAndNoReport) {
  ReportServerProcess server(kAccount);
  struct Case {
    const char* what;
    std::string body;
  } cases[] = {
      {"wrong password", "username=reporter%40example.jp&password=p&ss=w+rd%&action=cookielogin"},
      {"wrong user", "username=other%40example.jp&password=p%26ss%3dw%2brd%25&action=cookielogin"},
      {"no action", "username=reporter%40example.jp&password=p%26ss%3dw%2brd%25"},
      {"garbage", "%%%&&==%zz&action"},
  };
  // Each case uses a new Browser, so no cookie carries over from an earlier case.
  for (const auto& c : cases) {
    Browser browser(server.BaseUrl());
    auto page = browser.Post("/mcgi", c.body, "application/x-www-form-urlencoded");
    ASSERT_TRUE(page) << c.what;
    EXPECT_EQ(Lower(page->body).find("welcome"), std::string::npos) << c.what;
    EXPECT_FALSE(page->has_header("Set-Cookie")) << c.what;
    // A refused login leaves the browser without a cookie, so the submission that follows must get
    // 403 and no tracking text.
    auto post = browser.Submit("Subject: x\r\n\r\nx\r\n");
    ASSERT_TRUE(post) << c.what;
    EXPECT_EQ(post->status, 403) << c.what;
    EXPECT_EQ(Lower(post->body).find("tracking url"), std::string::npos) << c.what;
  }
  Browser forged(server.BaseUrl());
  // A session value made up by the test, never handed out by this server, is refused like no
  // cookie at all.
  forged.SetCookie("sc_session=00000000000000000000000000000000");
  EXPECT_EQ(forged.Submit("x")->status, 403);
  EXPECT_EQ(forged.Get("/welcome")->body.find("Welcome"), std::string::npos);
  // Without an account configured nobody logs in, not even with empty fields.
  ReportServerProcess noAccount;
  EXPECT_FALSE(Browser(noAccount.BaseUrl()).Login("", "")->has_header("Set-Cookie"));
}

TEST(ReportServerSpamCop, RedirectedLoginSetsTheCookieThatTheWelcomePageNeeds) {
  auto options = kAccount;
  options.push_back("--login-redirect");
  ReportServerProcess server(options);
  Browser browser(server.BaseUrl());
  auto login = browser.Login("reporter%40example.jp", "p%26ss%3dw%2brd%25");
  ASSERT_TRUE(login);
  // With --login-redirect the login answers 303 to /welcome; Keep stores that answer's cookie, and
  // only a browser holding it is greeted, as the cookieless Browser on the last line shows.
  EXPECT_EQ(login->status, 303);
  EXPECT_EQ(login->get_header_value("Location"), server.BaseUrl() + "/welcome");
  EXPECT_NE(browser.Get("/welcome")->body.find("Welcome, reporter@example.jp"), std::string::npos);
  EXPECT_EQ(Browser(server.BaseUrl()).Get("/welcome")->body.find("Welcome"), std::string::npos);
}

TEST(ReportServerSpamCop, SpamHoldingTheUsualBoundaryArrivesWholeUnderAnotherBoundary) {
  ReportServerProcess server(kAccount);
  Browser browser(server.BaseUrl());
  browser.Login("reporter%40example.jp", "p%26ss%3dw%2brd%25");
  // The spam contains a line that is exactly the usual delimiter; under the boundary with "x"
  // appended it is plain content, and the full size is reported.
  const std::string spam = std::string("Subject: x\r\n\r\nbefore\r\n--") + kBoundary + "\r\nafter\r\n";
  auto result = browser.Submit(spam, std::string(kBoundary) + "x");
  ASSERT_TRUE(result);
  EXPECT_NE(result->body.find("Parsing input: " + std::to_string(spam.size()) + " bytes"), std::string::npos);
  // The usual boundary cuts the same source short: the service reads only what comes before it.
  auto cut = browser.Submit(spam);
  ASSERT_TRUE(cut);
  // The CR LF before the delimiter belongs to the delimiter, so the service counts only "Subject:
  // x\r\n\r\nbefore", which is 10 + 2 + 2 + 6 = 20 bytes.
  EXPECT_NE(cut->body.find("Parsing input: " + std::to_string(std::string("Subject: x\r\n\r\nbefore").size())),
            std::string::npos);
  // Bodies that are no multipart form, or lack the spam, are refused.
  EXPECT_EQ(browser.Post("/sc", "junk", std::string("multipart/form-data; boundary=") + kBoundary)->status, 400);
  // A spam field holding only blanks counts as a submission without spam and is refused with 400.
  EXPECT_EQ(browser.Post("/sc", SubmissionBody("   "), std::string("multipart/form-data; boundary=") + kBoundary)
                ->status,
            400);
  // A confirmation for a report id the server never issued is answered with 404.
  EXPECT_EQ(browser.Post("/sc", "action=sendreport&reports=999999", "application/x-www-form-urlencoded")->status, 404);
}

TEST(ReportServerSpamCop, ResultModesChangeTheTrackingText) {
  struct Case {
    const char* mode;
    const char* text;
    bool link;
  } cases[] = {{"normal", "Here is your TRACKING URL", true},
               {"nolink", "Here is your TRACKING URL", false},
               {"othercase", "Here is your tracking URL", true}};
  // Each mode needs its own server started with --spamcop-result; "nolink" keeps the text but
  // drops the link, and "othercase" changes the text's case, so a case-sensitive search for the
  // usual wording would miss it.
  for (const auto& c : cases) {
    auto options = kAccount;
    options.insert(options.end(), {"--spamcop-result", c.mode});
    ReportServerProcess server(options);
    Browser browser(server.BaseUrl());
    browser.Login("reporter%40example.jp", "p%26ss%3dw%2brd%25");
    const std::string page = browser.Submit("Subject: x\r\n\r\nx\r\n")->body;
    EXPECT_NE(page.find(c.text), std::string::npos) << c.mode;
    EXPECT_EQ(!TrackingLink(page).empty(), c.link) << c.mode;
  }
}

// Folded Received lines (a tab continuation, and a break right after "Received:"), host names in
// mixed case, a loopback hop, a bare-IP hop, and a subject holding HTML test how the contact lines
// are drawn from the header.
const std::string kHeader =
    "Return-Path: <a@spam.example>\r\n"
    "Received: from mx1.Relay.Example.NET (mx1.relay.example.net [192.0.2.10])\r\n"
    "\tby mail.example.jp with SMTP; Mon, 1 Dec 2026 10:00:00 +0900\r\n"
    "Received: from [198.51.100.7] (unknown [198.51.100.7]) by mx1.relay.example.net\r\n"
    "Received: from localhost (localhost [127.0.0.1])\r\n"
    "Received:\r\n from spam.example (spam.example [203.0.113.5])\r\n"
    "Received: from relay.example.net (relay.example.net [192.0.2.11])\r\n"
    "From: \"Sale\" <Sale@Spam.Example>\r\n"
    "Subject: =?ISO-2022-JP?B?GyRCTCQ+NUJ6OS05cBsoQg==?= & <b>abusenet</b>\r\n";

TEST(ReportServerInvestigation, ContactLinesNameEachReceivedDomainAndTheSenderInHeaderOrder) {
  ReportServerProcess server({"--abuse", "abuse@fixed.example"});
  httplib::Client client(server.BaseUrl());
  // The whole header, CR LF included, is form-encoded into the param field.
  const std::string body = "acc=sparrel_ab&param=" + FormEncode(kHeader);
  auto page = client.Post("/hdpar", body, "application/x-www-form-urlencoded");
  ASSERT_TRUE(page);
  const std::string& html = page->body;
  // If the page has no "<body>", find returns npos and substr throws std::out_of_range, which
  // fails the test.
  const std::string inBody = html.substr(html.find("<body>"));
  EXPECT_NE(inBody.find("HDPAR"), std::string::npos);
  // The header's own "<b>abusenet</b>" (in its subject) is shown escaped, never as a contact line.
  const std::vector<std::string> expected{"abuse@relay.example.net", "abuse@spam.example", "abuse@example.net",
                                          "abuse@spam.example", "abuse@fixed.example"};
  std::vector<std::string> found;
  // Each contact line is the marker followed by a space; 16 is the length of "<b>abusenet</b> ",
  // and the address runs to the next space. The subject's copy cannot match, because its angle
  // brackets are escaped.
  for (std::size_t at = html.find("<b>abusenet</b> "); at != std::string::npos;
       at = html.find("<b>abusenet</b> ", at + 1)) {
    const auto start = at + 16;
    found.push_back(html.substr(start, html.find(' ', start) - start));
  }
  EXPECT_EQ(found, expected) << html;
  const auto posts = server.Records("POST", "/hdpar");
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].body, body);
}

TEST(ReportServerInvestigation, ModesAndMarkerShapeThePage) {
  struct Case {
    std::vector<std::string> options;
    bool hdpar;
    std::string marker;  // "" for no contact line
  } cases[] = {
      {{"--investigation-mode", "none", "--abuse", "abuse@fixed.example"}, true, ""},
      {{"--investigation-mode", "nohdpar"}, false, ""},
      {{"--marker", "ABUSENET"}, true, "<b>ABUSENET</b> abuse@spam.example ("},
      {{"--bare-contacts"}, true, "<b>abusenet</b> abuse@spam.example<br>"},
  };
  // With "none", no contact line appears even when --abuse is given; "nohdpar" drops the HDPAR
  // text; --marker replaces the marker text; and --bare-contacts ends the address with <br>
  // instead of " (".
  for (const auto& c : cases) {
    ReportServerProcess server(c.options);
    httplib::Client client(server.BaseUrl());
    auto page = client.Post("/hdpar", "acc=sparrel_ch&param=From%3A+x%40spam.example%0D%0A",
                            "application/x-www-form-urlencoded");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->body.find("HDPAR") != std::string::npos, c.hdpar) << page->body;
    if (c.marker.empty())
      EXPECT_EQ(Lower(page->body).find("<b>abusenet</b>"), std::string::npos) << page->body;
    else
      EXPECT_NE(page->body.find(c.marker), std::string::npos) << page->body;
  }
}

TEST(ReportServerWebCheck, PageNamesTheWholeAddressChecked) {
  ReportServerProcess server;
  httplib::Client client(server.BaseUrl());
  struct Case {
    std::string target, shown;
  } cases[] = {
      {"/webcheck/http://shop.example/buy?a=1&b=<x>", "http://shop.example/buy?a=1&amp;b=&lt;x&gt;"},
      {"/webcheck?url=http://shop.example/a&b", "http://shop.example/a&amp;b"},
      {"/webcheck/https://shop.example/%7Euser/a+b", "https://shop.example/~user/a+b"},
  };
  // The address comes either from the path after /webcheck/ or from the url query, and the whole
  // remainder, "&b" included, is shown HTML-escaped; %7E in the path is decoded to "~", while "+"
  // stays as it is.
  for (const auto& c : cases) {
    auto page = client.Get(c.target.c_str());
    ASSERT_TRUE(page) << c.target;
    EXPECT_EQ(page->status, 200) << c.target;
    EXPECT_NE(page->body.find("Checked address: " + c.shown + "</p>"), std::string::npos) << page->body;
  }
  // An empty address in either form is answered with 400.
  EXPECT_EQ(client.Get("/webcheck")->status, 400);
  EXPECT_EQ(client.Get("/webcheck/")->status, 400);
  // The record keeps the raw target, query and unescaped characters included.
  EXPECT_EQ(server.Records("GET", "/webcheck/http://shop.example/buy").at(0).target, cases[0].target);
}

TEST(ReportServerLimits, OversizedAndMalformedRequestsLeaveTheServerAnswering) {
  ReportServerProcess server({"--max-body", "1000"});
  httplib::Client client(server.BaseUrl());
  // 5000 bytes exceed the 1000 set by --max-body, so the answer is 413 rather than a dropped
  // connection.
  auto big = client.Post("/hdpar", std::string(5000, 'a'), "application/x-www-form-urlencoded");
  ASSERT_TRUE(big);
  EXPECT_EQ(big->status, 413);
  // Raw garbage instead of a request line, then a request cut off mid-header.
  const std::string garbage("\x01\x02 garbage\r\n\r\n", 14), cutShort("POST /sc HTTP/1.1\r\nCont");
  // The port follows the last ':' of the base URL, which has no trailing "/".
  const int port = std::stoi(server.BaseUrl().substr(server.BaseUrl().rfind(':') + 1));
  // Raw bytes go straight to the socket, because they are not a request an HTTP client would form;
  // afterwards the server must still answer normally.
  for (const std::string& raw : {garbage, cutShort}) ASSERT_TRUE(platform::SendToLoopback(port, raw));
  auto after = client.Get("/webcheck?url=http://x.example/");
  ASSERT_TRUE(after);
  EXPECT_EQ(after->status, 200);
  // An unknown path is answered with 404, not with a page of the known routes.
  EXPECT_EQ(client.Get("/nothing")->status, 404);
}

}  // namespace
}  // namespace sparrel::test
