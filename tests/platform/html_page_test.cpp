/*
 * Tests ParseHtmlPage and the helpers around it. The body is written back with element names in
 * upper case and CRLF line breaks. The page's bytes are decoded to CP932 using the Content-Type
 * header, a meta tag or a guess. Plain text, links and forms are extracted, with relative
 * addresses resolved against kBase. FormSubmission encodes a form as a GET address, an urlencoded
 * POST or multipart data, and deeply nested or broken input still yields a page.
 */
#include <gtest/gtest.h>

#include "platform/html_page.hpp"
#include "platform/text_codec.hpp"

namespace platform {
namespace {

// Every relative reference in these tests resolves against this page, so a bare name lands in its
// dir folder.
const std::string kBase = "http://127.0.0.1:8080/dir/page.html";

// Defaults to a UTF-8 label so that most cases test serialisation rather than charset detection.
HtmlPage Parse(const std::string& html, const std::string& contentType = "text/html; charset=utf-8") {
  return ParseHtmlPage(html, contentType, kBase);
}

TEST(HtmlSerialisation, WritesTheBodyAsTheDesktopBrowserDoes) {
  struct Case {
    const char* html;
    const char* inner;
  } cases[] = {
      // element names upper case, attribute names lower case, values always quoted
      {"<a HREF=http://x.example/t?a=1&amp;b=2>link</a>", "<A href=\"http://x.example/t?a=1&amp;b=2\">link</A>"},
      {"<Font Color='red' SIZE=2>t</fOnt>", "<FONT color=\"red\" size=\"2\">t</FONT>"},
      {"<b title='say \"hi\"'>x</b>", "<B title=\"say &quot;hi&quot;\">x</B>"},
      // text escaped, a no-break space named
      {"<p>a &amp; b &lt; c &gt; d&nbsp;e</p>", "<P>a &amp; b &lt; c &gt; d&nbsp;e</P>"},
      {"1 < 2 & 3 > 2", "1 &lt; 2 &amp; 3 &gt; 2"},
      // void elements without end tags, missing end tags supplied
      {"<br><img src=a.png><hr/><input name=q>", "<BR><IMG src=\"a.png\"><HR><INPUT name=\"q\">"},
      {"<p>one<p>two", "<P>one</P><P>two</P>"},
      // every line break CR LF, the document's own lines kept
      {"a\nb\r\nc\rd", "a\r\nb\r\nc\r\nd"},
      {"<B>ABUSENET</B> abuse@isp.example (AS64500)\n<B>abusenet</B> x@y.example",
       "<B>ABUSENET</B> abuse@isp.example (AS64500)\r\n<B>abusenet</B> x@y.example"},
      // script contents as they are, comments kept
      {"<p>x</p><script>if (a<b && c) x=\"&\";</script><!-- note -->",
       "<P>x</P><SCRIPT>if (a<b && c) x=\"&\";</SCRIPT><!-- note -->"},
      // unknown elements keep their name
      {"<custom-tag data-X=1>t</custom-tag>", "<CUSTOM-TAG data-x=\"1\">t</CUSTOM-TAG>"},
  };
  // Streaming the source HTML into the failure message names the failing case.
  for (const auto& c : cases) {
    EXPECT_EQ(Parse(c.html).innerHtml, c.inner) << c.html;
  }
}

// innerHtml keeps the newlines around the paragraph, turned into CRLF. outerHtml wraps it in the
// BODY tag with its attribute, and the title comes out with its entity decoded.
TEST(HtmlSerialisation, OuterHtmlIsTheBodyElementItself) {
  const HtmlPage page = Parse("<html><head><title>T &amp; U</title></head><body bgcolor=white>\n<p>x</p>\n</body></html>");
  EXPECT_EQ(page.innerHtml, "\r\n<P>x</P>\r\n");
  EXPECT_EQ(page.outerHtml, "<BODY bgcolor=\"white\">" + page.innerHtml + "</BODY>");
  EXPECT_EQ(page.title, "T & U");
}

// Every case must yield the same CP932 paragraph, whichever way its charset is found. The routes
// covered are the header label, bytes that are valid UTF-8, a meta charset or http-equiv tag, a
// Shift_JIS guess for other bytes, and unlabelled ISO-2022-JP recognised by its escape sequences.
TEST(HtmlCharsets, DecodeToCp932ByHeaderMetaOrGuess) {
  const std::string japanese = "\xE8\xAA\xBF\xE6\x9F\xBB";  // 調査 in UTF-8
  // The expected bytes come from converting the same text, so the cases never write them out by
  // hand.
  const std::string cp932 = Utf8ToCp932(japanese);
  const std::string body = "<p>" + japanese + "</p>";
  struct Case {
    std::string bytes, contentType;
  } cases[] = {
      {body, "text/html; charset=UTF-8"},
      {body, "text/html"},  // valid UTF-8 without a label
      {"<meta charset=\"Shift_JIS\"><p>" + cp932 + "</p>", "text/html"},
      {"<meta http-equiv=Content-Type content='text/html; charset=x-sjis'><p>" + cp932 + "</p>", ""},
      {"<p>" + cp932 + "</p>", "text/html"},  // not UTF-8: Shift_JIS guessed
      {ConvertText(body, "UTF-8", "EUC-JP"), "text/html; charset=euc-jp"},
      {ConvertText(body, "UTF-8", "ISO-2022-JP"), "text/html; charset=iso-2022-jp"},
      {ConvertText(body, "UTF-8", "ISO-2022-JP"), ""},  // its escapes give it away
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseHtmlPage(c.bytes, c.contentType, kBase).innerHtml, "<P>" + cp932 + "</P>") << c.contentType;
  }
  // Bytes that mean nothing in the named charset still give a page.
  const HtmlPage broken = ParseHtmlPage("<p>\xFF\xFE\x80\x1B$B\x7F</p>", "text/html; charset=iso-2022-jp", kBase);
  // rfind with position 0 tests only that the output starts with the paragraph tag. What the
  // invalid bytes decode to is left open.
  EXPECT_EQ(broken.innerHtml.rfind("<P>", 0), 0u);
}

// Runs of spaces and newlines collapse to one space, and each link gets a bracketed number after
// its text. Each shown form field appears as [F<form> name=value]: passwords are masked, and
// hidden fields and unchecked boxes are left out. Script content is dropped from the text.
TEST(HtmlReading, TextLinksAndFormsAsAPersonSeesThem) {
  const HtmlPage page = Parse(
      "<h1>Title</h1><p>Go   <a href='../other.html'>there\n now</a> or <a href=\"/top?x=1#f\">top</a>.</p>"
      "<a href='mailto:a@b.example'>mail</a>"
      "<form action='submit.cgi' method=POST><input type=hidden name=h value=1>"
      "<input name=user value='me'><input type=password name=pw value=secret>"
      "<input type=checkbox name=keep><input type=checkbox name=sure checked>"
      "<select name=s><option value=a>A<option selected value=b>B</select>"
      "<textarea name=t>text</textarea><input type=submit name=go value=Send><input type=submit name=no></form>"
      "<form enctype='multipart/form-data'><input name=q></form><script>hidden()</script>");
  EXPECT_EQ(page.text,
            "Title\r\nGo there now[1] or top[2].\r\nmail[3]\r\n"
            "[F1 user=\"me\"] [F1 pw=****] [F1 sure=\"on\"] [F1 s=\"b\"] [F1 t=\"text\"] [F1 submit \"Send\"] "
            "[F1 submit \"\"]\r\n[F2 q=\"\"]");
  ASSERT_EQ(page.links.size(), 3u);
  EXPECT_EQ(page.links[0].text, "there now");
  EXPECT_EQ(page.links[0].url, "http://127.0.0.1:8080/other.html");
  EXPECT_EQ(page.links[1].url, "http://127.0.0.1:8080/top?x=1#f");
  EXPECT_EQ(page.links[2].url, "mailto:a@b.example");
  struct Reference {
    const char* written;
    const char* absolute;
  } references[] = {
      {"a b.html", "http://127.0.0.1:8080/dir/a%20b.html"},  {"x%20y", "http://127.0.0.1:8080/dir/x%20y"},
      {"?q=a b", "http://127.0.0.1:8080/dir/page.html?q=a%20b"}, {"//other.example/p", "http://other.example/p"},
      {"\xE6\x97\xA5", "http://127.0.0.1:8080/dir/%E6%97%A5"},  {" \tsub/\n ", "http://127.0.0.1:8080/dir/sub/"},
      {"", kBase.c_str()},
      {"../up.html?a=1", "http://127.0.0.1:8080/up.html?a=1"},  {"/abs/./x/../y", "http://127.0.0.1:8080/abs/y"},
      {"../../../../x", "http://127.0.0.1:8080/x"},             {"HTTP://other.example", "http://other.example/"},
      {".", "http://127.0.0.1:8080/dir/"},                      {"mailto:a@b.example", "mailto:a@b.example"},
  };
  // ResolveUrl percent-encodes spaces and non-ASCII bytes but keeps existing escapes. It also
  // trims surrounding whitespace, removes dot segments without climbing above the root,
  // lower-cases the scheme, adds a missing root path, and passes other schemes through unchanged.
  for (const auto& r : references) EXPECT_EQ(ResolveUrl(kBase, r.written), r.absolute) << r.written;
  ASSERT_EQ(page.forms.size(), 2u);
  EXPECT_EQ(page.forms[0].action, "http://127.0.0.1:8080/dir/submit.cgi");
  // The method is lower-cased, as the form's POST shows.
  EXPECT_EQ(page.forms[0].method, "post");
  std::string fields;
  // Fields come in document order with their type. The unchecked box is absent, the checked one
  // has "on", and the select holds its selected option's value. Unlike the page text, the password
  // keeps its real value.
  for (const auto& f : page.forms[0].fields) fields += f.type + ":" + f.name + "=" + f.value + " ";
  EXPECT_EQ(fields,
            "hidden:h=1 text:user=me password:pw=secret checkbox:sure=on select:s=b textarea:t=text "
            "submit:go=Send submit:no= ");
  EXPECT_EQ(page.forms[1].action, kBase);  // no action: the document's own address
  EXPECT_EQ(page.forms[1].method, "get");
  EXPECT_EQ(page.forms[1].enctype, "multipart/form-data");
}

// The fields are sent in order, with the caller's values replacing the form's own, and only the
// first submit button, go, is included. In the query a space becomes '+' and @, &, %, + and = are
// percent-encoded. A GET replaces the action's own query and drops its fragment.
TEST(FormSubmissionTest, BuildsTheRequestsOfGetUrlencodedAndMultipart) {
  BrowserForm form{"http://h.example/cgi?old=1#frag", "get", "application/x-www-form-urlencoded",
                   {{"user", "text", "a b"}, {"h", "hidden", "1"}, {"go", "submit", "Send"}, {"no", "submit", "x"}}};
  const std::vector<std::pair<std::string, std::string>> values{{"user", "me@x.example & 100%+=ok"}};
  BrowserRequest get = FormSubmission(form, values, "UTF-8");
  EXPECT_EQ(get.url, "http://h.example/cgi?user=me%40x.example+%26+100%25%2B%3Dok&h=1&go=Send");
  EXPECT_EQ(get.postData, "");

  form.method = "post";
  BrowserRequest post = FormSubmission(form, values, "UTF-8");
  // A POST leaves the action unchanged, fragment included, and moves the data into the body.
  EXPECT_EQ(post.url, form.action);
  EXPECT_EQ(post.postData, "user=me%40x.example+%26+100%25%2B%3Dok&h=1&go=Send");
  EXPECT_EQ(post.headers, "Content-Type: application/x-www-form-urlencoded\r\n");

  // CP932 values go out in the document's charset.
  const std::string japanese = Utf8ToCp932("\xE8\xAA\xBF");
  // The caller passes CP932 text, and the document's charset decides whether it is re-encoded as
  // UTF-8 or sent as its CP932 bytes. The substring lengths cover exactly the encoded first value.
  EXPECT_EQ(FormSubmission(form, {{"user", japanese}}, "UTF-8").postData.substr(0, 14), "user=%E8%AA%BF");
  EXPECT_EQ(FormSubmission(form, {{"user", japanese}}, "CP932").postData.substr(0, 11), "user=%92%B2");

  form.enctype = "multipart/form-data";
  // A value holding the usual boundary makes the form pick another one.
  BrowserRequest multipart = FormSubmission(form, {{"user", "x\r\n------SparrelFormBoundary\r\n"}}, "UTF-8");
  // Appending 0 to the usual boundary avoids the collision. Each part is the boundary, a
  // Content-Disposition line, a blank line and the value, and the closing boundary ends in "--".
  EXPECT_EQ(multipart.headers, "Content-Type: multipart/form-data; boundary=----SparrelFormBoundary0\r\n");
  EXPECT_EQ(multipart.postData,
            "------SparrelFormBoundary0\r\nContent-Disposition: form-data; name=\"user\"\r\n\r\n"
            "x\r\n------SparrelFormBoundary\r\n\r\n"
            "------SparrelFormBoundary0\r\nContent-Disposition: form-data; name=\"h\"\r\n\r\n1\r\n"
            "------SparrelFormBoundary0\r\nContent-Disposition: form-data; name=\"go\"\r\n\r\nSend\r\n"
            "------SparrelFormBoundary0--\r\n");
}

// 200000 div and span pairs reach far past the nesting limit. The output keeps its start, stops
// before "bottom" and sets cut.
TEST(HostilePages, DeepNestingIsCutAndMalformedHtmlStillGivesAPage) {
  std::string deep;
  for (int i = 0; i < 200000; ++i) deep += "<div><span>";
  deep += "bottom";
  const HtmlPage page = Parse("<p>top</p>" + deep);
  EXPECT_TRUE(page.cut);
  EXPECT_EQ(page.innerHtml.rfind("<P>top</P><DIV><SPAN>", 0), 0u);
  EXPECT_EQ(page.innerHtml.find("bottom"), std::string::npos);

  // Legitimate depth, and optional end tags that do not nest, are left whole.
  std::string lists;
  // p, li and td close one another implicitly, so 3000 repetitions stay shallow and must not trip
  // the depth limit.
  for (int i = 0; i < 3000; ++i) lists += "<p>para<li>item<td>cell";
  EXPECT_FALSE(Parse("<table><tr>" + lists + "</table>").cut);

  // Unclosed and stray tags, nested forms, misnested inline tags, control and invalid bytes, and
  // foreign content must each still produce a non-empty outerHtml.
  for (const char* html : {"<table><tr><td>x</b></i><p", "<a href='", "<<<>>><//><!-- x", "<form><form><input",
                           "<b><i><u>x</b></i></u><select><option>", "\x01<p>\xC3\xFF", "<svg><foreignObject><p>x"}) {
    const HtmlPage p = Parse(html);
    EXPECT_FALSE(p.outerHtml.empty()) << html;
  }
}

}  // namespace
}  // namespace platform
