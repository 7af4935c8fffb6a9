// The short reading of plain HTML must give exactly what the full parser's
// tree walk gives, or give up. Checked on cases chosen for the parser's
// rearrangements and on many documents put together at random from the
// pieces mail markup is made of.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "plugin/bayes/html_text.hpp"
#include "plugin/bayes/simple_html.hpp"

namespace sparrel {
namespace {

std::string Describe(const ParsedHtml& p) {
  std::string s = "title [" + p.title + "]\n";
  for (const auto& l : p.bodyText) s += "line [" + l + "]\n";
  for (const auto& l : p.hyperlinks) s += "link [" + l + "]\n";
  for (const auto& l : p.images) s += "image [" + l + "]\n";
  for (const auto& l : p.emails) s += "address [" + l + "]\n";
  return s;
}

// The answer used for mail equals the full parser's; answers whether the
// short reading took the document.
bool ExpectSameAsTree(const std::string& html) {
  EXPECT_EQ(Describe(ParseHtmlUtf8(html)), Describe(ParseHtmlTree(html))) << "for: " << html;
  return ParseSimpleHtml(html).has_value();
}

TEST(SimpleHtml, PlainMarkupIsReadShortWithTheParsersAnswer) {
  const char* cases[] = {
      "<html><head><title> The  title </title><style>p{}</style></head><body><p>One <b>two</b></p>three</body></html>",
      "<p>a<p>b<div>c</div>d<br>e<hr>f",
      "<ul><li>one<li>two</ul><dl><dt>t<dd>d</dl>after",
      "<table><tr><td>a<td>b<tr><td>c</table>d",
      "<table> <tbody> <tr> <td>x</td> </tr> </tbody> </table>",
      "<a href=\" http://example.com/x \">link</a> <a href=\"mailto:who@example.com?subject=hi\">m</a>",
      "<img src=\"pic.gif\"><img src=''><img alt=x>",
      "Fish &amp; chips &lt;3 &#65;&#x42;&#146; &nbsp;&copy;&eacute &notin x",
      "<a href=\"/?a=1&b=2&copy=3&amp=4\">q</a>",
      "<img a a src=dropped><img a=1 a=2 src=kept>",
      "<p>a<table><tr><td>b</table>c</p>d",
      "<form><p>a</form>b<form><br></form>",
      "<td>stray</td><tr>row</tr>text",
      "<b><a href=x>y</b></a>z",
      "<table><tr><td><a href=x>y</td><td>z</table>",
      "<script>if (a < b) {}</script>after<iframe>frame text</iframe>",
      "<!-- a comment --><!weird><?pi?></>x</ 3>y",
      "text < not a tag > more",
      "a<table>b<tr><td>c</td></tr>d</table>e",  // text moved before the table
      "<table><tr><td>x<table> \n<tr>y <td>z</table></table>",
      // A form or a hidden input outside the cells stays where it is, empty.
      "<table><form><tr><td>a</td><input type=HIDDEN name=x></tr></form><tr><td>b</table><form>c<br></form>",
      "<form><table><tr><td>a</td></form><td>b</table>c</form>d",
      // In a select only the options' text shows; other tags are dropped.
      "<select><option>a<div>b</select>",
      "<table><tr><td><select name=s><optgroup label=g><option>a</optgroup><option>b<br><a href=x>c</a><input>d</table>",
  };
  for (const char* c : cases) EXPECT_TRUE(ExpectSameAsTree(c)) << "not read short: " << c;
}

TEST(SimpleHtml, MarkupTheParserRearrangesGoesToIt) {
  const std::string cases[] = {
      "<table><tr><td>a</td></tr><font>b</table>",  // an element moved before the table
      "<table><tr><input type=submit><td>a</table>",
      "<table><input type=text type=hidden>a</table>",
      "<a href=x>a<div>b</div></a>",             // a block inside a link
      "<p><a href=x>a</p>b</a>",                 // the link reopened
      "<a href=1>a<a href=2>b",                  // a link inside a link
      "<svg><title>x</title></svg>",
      "<h1>a<h2>b</h2>c</h1>",
      "&hearts2; &Alpha; &bogus;",
      "<script><!--<script>x</script>y</script>--></script>z",
      "<!DOCTYPE html><p>a<table><tr><td>b</table>",  // quirks mode or not: the parser's to say
      "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\"><p>a<table><tr><td>b</table>",
      std::string("a\0b", 3),
  };
  for (const std::string& c : cases) {
    EXPECT_FALSE(ExpectSameAsTree(c)) << c;
  }
}

// Documents put together at random from pieces of markup: well-formed and
// broken, with references, attributes, tables, links and odd tags.
std::string RandomDocument(std::mt19937& random) {
  static const std::vector<std::string> pieces = {
      "<html>", "<head>", "</head>", "<body>", "</body>", "</html>", "<title>T t</title>", "<title> </title>",
      "<meta x=1>", "<style>a{}</style>", "<script>var a='</b>';</script>", "<script><!-- x --></script>",
      "<p>", "</p>", "<div>", "</div>", "<center>", "</center>", "<br>", "</br>", "<hr>", "<ul>", "</ul>",
      "<ol>", "</ol>", "<li>", "</li>", "<dl>", "<dt>", "<dd>", "</dl>", "<h1>", "</h1>", "<h2>", "</h2>",
      "<pre>", "</pre>", "<blockquote>", "</blockquote>", "<table>", "</table>", "<tbody>", "</tbody>",
      "<thead>", "</thead>", "<tr>", "</tr>", "<td>", "</td>", "<th>", "</th>", "<form>", "</form>",
      "<input type=text>", "<input type=hidden>", "<input type='Hidd&#101;n' src=x>", "<input type>", "<b>", "</b>", "<i>", "</i>", "<font color=red>", "</font>", "<span>", "</span>",
      "<o:p>", "</o:p>", "<a href=\"http://x.example/a?b=1&c=2\">", "<a href=mailto:m@x.example>", "<a>",
      "</a>", "<img src=\"i.gif\">", "<img src=''>", "<img a a src=z>", "<iframe>f</iframe>", "<!-- c -->",
      "<!DOCTYPE html>", "<!x>", "</ 1>", "word", "two words", " ", "\n", "\r\n", "&amp;", "&nbsp;",
      "&nbsp", "&copy2", "&#65;", "&#x263a;", "&#150;", "&hearts;", "&b=", "<", ">", "&", "\"", "'",
      "caf\xC3\xA9", "\xE3\x81\x82", "<select>", "</select>", "<option>", "</option>", "<optgroup>", "</optgroup>", "<caption>", "<nobr>", "<textarea>t</textarea>"};
  std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
  std::uniform_int_distribution<int> length(1, 40);
  std::string doc;
  for (int n = length(random); n > 0; --n) doc += pieces[pick(random)];
  return doc;
}

TEST(SimpleHtml, RandomMarkupGetsTheParsersAnswer) {
  std::mt19937 random(20261216);
  int taken = 0;
  constexpr int kDocuments = 20000;
  for (int i = 0; i < kDocuments && !HasFailure(); ++i) taken += ExpectSameAsTree(RandomDocument(random));
  // The pieces are chosen so that the short reading takes a fair share.
  EXPECT_GT(taken, kDocuments / 10);
}

}  // namespace
}  // namespace sparrel
