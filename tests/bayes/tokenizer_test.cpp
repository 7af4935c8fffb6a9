/*
 * Tests the Bayes tokenizer from its pieces up to whole mails: the separator table and stop-word
 * list, how lines are joined and split into candidate tokens, which tokens are accepted, how
 * headers and MIME parts become analysed text, and golden token reports. Tests that read
 * classifier state or settings first construct a PluginEnvironment, and some change settings
 * through State() inside it. Japanese text is turned into CP932 with Sjis, since the tokenizer's
 * separators and tokens are compared as CP932 bytes, where a second byte can equal an ASCII
 * separator. A second group runs the sparrel-tool program and is skipped when it isn't built.
 */
#include "plugin/bayes/tokenizer.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "tests/support/plugin_environment.hpp"
#include "tests/support/sparrel_tool.hpp"
#include "platform/files.hpp"
#include "platform/message_pump.hpp"
#include "platform/text_codec.hpp"
#include "plugin/bayes/classifier_state.hpp"
#include "plugin/core/process_state.hpp"
#include "plugin/core/text.hpp"
#include "tools/sparrel-tool/report.hpp"

namespace sparrel {
namespace {

using test::PluginEnvironment;

// Converts UTF-8 test text to the CP932 bytes the tokenizer and its tables use.
std::string Sjis(const std::string& utf8) { return platform::Utf8ToCp932(utf8); }

std::vector<std::string> Tokens(const std::string& source) { return TokensOfMessage(source); }

bool Has(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

// Positions matter because separators are applied in table order, as the test with entries 109 and
// 110 shows.
TEST(Tokenizer, SeparatorTableHas123EntriesInOrder) {
  const auto& t = TokenSeparatorTable();
  ASSERT_EQ(t.size(), 123u);
  EXPECT_EQ(t[0], " ");
  EXPECT_EQ(t[17], "-");
  EXPECT_EQ(t[18], "[");
  EXPECT_EQ(t[19], "]");
  EXPECT_EQ(t[20], Sjis("　"));
  EXPECT_EQ(t[73], Sjis("┃"));
  EXPECT_EQ(t[74], Sjis("する"));
  EXPECT_EQ(t[110], Sjis("られる"));
  EXPECT_EQ(t[121], Sjis("を"));
  EXPECT_EQ(t[122], Sjis("で"));
}

TEST(Tokenizer, StopWordListHoldsTheResourceWords) {
  PluginEnvironment env;
  const auto& sw = Classifier().stopWords;
  EXPECT_EQ(sw.Count(), 223u);  // 224 lines, "html" twice
  EXPECT_TRUE(sw.Contains("Subject"));
  EXPECT_TRUE(sw.Contains("IT'S"));
  EXPECT_FALSE(sw.Contains("cash"));
  // Every word is found in any case, and a word with one more letter is not.
  for (const auto& w : sw.Words()) {
    EXPECT_TRUE(sw.Contains(w)) << w;
    EXPECT_TRUE(sw.Contains(ToUpperAscii(w))) << w;
    EXPECT_FALSE(sw.Contains(w + "q")) << w;
  }
  // LoadFromText takes CR LF line ends, and matching ignores case, as "A" and "iS" show.
  StopWordList small;
  small.LoadFromText("a\r\nIs\r\n");
  EXPECT_TRUE(small.Contains("A"));
  EXPECT_TRUE(small.Contains("iS"));
  EXPECT_FALSE(small.Contains("b"));
  EXPECT_FALSE(small.Contains("it"));
}

// The views of the lines are the lines a plain reading gives, whatever
// mixture of CR, LF and CR LF ends them.
TEST(Tokenizer, CandidateViewsAreTheCandidateLines) {
  // The pieces include every line-end form, even CR CR LF and LF CR, so the views must break
  // exactly where CandidateLines does.
  const char* pieces[] = {"a", "bcdefgh", "\r", "\n", "\r\n", "\r\r\n", "\n\r", "0123456789abcdef", " "};
  std::mt19937 random(7);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
  for (int n = 0; n < 2000; ++n) {
    std::string text;
    // Each text has n % 23 pieces, so lengths from 0 to 22, the empty text included, come back
    // again and again.
    for (int k = n % 23; k > 0; --k) text += pieces[pick(random)];
    const auto views = CandidateViews(text);
    EXPECT_EQ(std::vector<std::string>(views.begin(), views.end()), CandidateLines(text)) << testing::PrintToString(text);
  }
}

// Splitting joins the lines first, so CR LF disappears and hello and world become one token; a TAB
// turns into a line break instead, and the result ends with a space.
TEST(Tokenizer, HelloAndWorldRunTogetherButTabSeparates) {
  EXPECT_EQ(SplitIntoTokens("hello\r\nworld", false), "helloworld ");
  EXPECT_EQ(CandidateLines(SplitIntoTokens("hello\tworld", false)), (std::vector<std::string>{"hello", "world "}));
}

// Character boundaries are judged on the joined text, so a lead byte takes whatever byte the
// joining puts after it, even a separator or an LF.
TEST(Tokenizer, CharacterStartsAreThoseOfTheJoinedText) {
  const struct {
    std::string text, split;
  } cases[] = {
      {"a\x81\r\n[b", "a\x81[b "},         // the lead byte takes the '[' the joining brings next to it
      {"a \x81", "a\r\n\x81 "},            // a lone lead byte at the end is kept
      {"x\r\r\n\ty", "x\r\ny "},           // a lone CR stays; TAB becomes LF after the joining
      {" a,b.\r\n", "a\r\nb "},             // separators at the ends are trimmed away
      {"\x82\ta", "\x82\na "},              // a lead byte takes the LF a TAB became
  };
  for (const auto& c : cases) EXPECT_EQ(SplitIntoTokens(c.text, false), c.split) << c.text;
}

TEST(Tokenizer, OrdinarySeparatorsOnlyAtCharacterStarts) {
  // "ー" is 0x81 0x5B: its second byte is '[' but no separator there.
  const std::string bar = Sjis("ー");
  // Guards the premise: if the conversion gave another byte, the test would prove nothing.
  ASSERT_EQ(bar[1], '[');
  const std::string text = "a" + bar + "b[c";
  // The '[' in "b[c" splits it, while the '[' inside the long bar leaves the token whole.
  EXPECT_EQ(CandidateLines(SplitIntoTokens(text, false)), (std::vector<std::string>{"a" + bar + "b", "c "}));
}

TEST(Tokenizer, JapaneseModeRemovesSpacesAndUsesAll123Separators) {
  const std::string text = Sjis("今日は　晴れ です。明日 から雨");
  // Japanese mode removes spaces and full-width spaces, and splitting can leave blank candidate
  // lines, so trimmed empty lines are skipped before comparing.
  const auto lines = CandidateLines(SplitIntoTokens(text, true));
  // 今日 | 晴れ | (です) | (。) | 明日 | (から) | 雨
  std::vector<std::string> nonEmpty;
  for (const auto& l : lines)
    if (!Trim(l).empty()) nonEmpty.push_back(Trim(l));
  EXPECT_EQ(nonEmpty, (std::vector<std::string>{Sjis("今日"), Sjis("晴れ"), Sjis("明日"), Sjis("雨")}));
}

TEST(Tokenizer, LaterSeparatorsSeeTheResultOfEarlierOnes) {
  // "れる" (entry 109) comes before "られる" (110): "られる" never matches whole.
  const auto lines = CandidateLines(SplitIntoTokens(Sjis("見られる"), true));
  ASSERT_FALSE(lines.empty());
  // Entry 109 splits first, leaving the stem plus the space the split appends.
  EXPECT_EQ(lines[0], Sjis("見ら") + " ");
}

TEST(Tokenizer, StripTokenEdgesAndAcceptance) {
  EXPECT_EQ(StripTokenEdges("$$$cash"), "cash");
  EXPECT_EQ(StripTokenEdges("(<a b>)!"), "a b");
  // A trailing '[' that is the second byte of "ー" stays.
  const std::string bar = Sjis("ー");
  EXPECT_EQ(StripTokenEdges("x" + bar), "x" + bar);
  StopWordList sw;
  sw.LoadFromText("subject\nthe\n");
  // AcceptToken strips edge characters, then rejects integers, stop words in any case and tokens
  // of 20 bytes or more; a null stop-word list skips that check.
  EXPECT_EQ(AcceptToken("$$$cash", &sw).value(), "cash");
  EXPECT_FALSE(AcceptToken("12345", &sw));
  EXPECT_FALSE(AcceptToken("0x1F", &sw));
  EXPECT_TRUE(IsIntegerLiteral("$1F"));
  EXPECT_EQ(AcceptToken("$1F", &sw).value(), "1F");  // edges go before the number test
  EXPECT_FALSE(AcceptToken("-42", &sw));
  EXPECT_TRUE(AcceptToken("99999999999", &sw));  // beyond 32 bits: not a number
  EXPECT_FALSE(AcceptToken("SUBJECT", &sw));
  EXPECT_FALSE(AcceptToken("Subject", &sw));
  EXPECT_TRUE(AcceptToken("SUBJECT", nullptr));  // unlearning skips the stop words
  EXPECT_EQ(AcceptToken("abcdefghijklmnopqrs", &sw).value(), "abcdefghijklmnopqrs");  // 19 bytes
  EXPECT_FALSE(AcceptToken("abcdefghijklmnopqrst", &sw));                             // 20 bytes
  EXPECT_FALSE(AcceptToken("!!!", &sw));  // edge characters only: the empty token is dropped
}

TEST(Tokenizer, NoMailerYieldsNonexmailer) {
  PluginEnvironment env;
  // There is no X-Mailer header, so the token list gets the NONEXMAILER marker instead.
  const auto t = Tokens("From: a@b.example\r\nSubject: hi\r\n\r\nbody text\r\n");
  EXPECT_TRUE(Has(t, "NONEXMAILER"));
}

TEST(Tokenizer, AnalysedTextLayout) {
  PluginEnvironment env;
  // The From address is lowercased and split at the @ with the domain first; the X-Mail-Agent and
  // X-Mailer values lose their spaces and the mailer is cut to 19 bytes; each is followed by a
  // comma line; then come the subject with its leading space and the body lines.
  const std::string a = AnalyseMessageText(
      "From: User <Me@Example.COM>\r\nX-Mail-Agent: Agent X\r\nX-Mailer: My Mailer 1.0 with a very long name\r\n"
      "Subject: Hello There\r\n\r\nline one\r\nline two\r\n");
  EXPECT_EQ(a, "example.com>\r\n,\r\n user <me\r\n,\r\nAgentX\r\n,\r\nMyMailer1.0withaver\r\n,\r\n Hello There\r\n"
               "line one\r\nline two\r\n");
}

TEST(Tokenizer, EmptySourceGivesNo) {
  PluginEnvironment env;
  EXPECT_EQ(AnalyseMessageText(""), "NO");
  EXPECT_TRUE(Tokens("").empty());
}

TEST(Tokenizer, FoldedEncodedSubjectKeepsAllPiecesWithoutBlanks) {
  PluginEnvironment env;
  const std::string src =
      "Subject: =?utf-8?B?44GC?=\r\n =?utf-8?B?44GE?=\r\n\t=?utf-8?B?44GG?=\r\nFrom: x@y\r\n\r\nbody\r\n";
  // Continuation lines are joined with their leading blanks dropped, so the encoded words abut;
  // the analysed text then decodes them into one run.
  const auto h = ScanMailHeader(SplitLines(src));
  EXPECT_EQ(h.subject, " =?utf-8?B?44GC?==?utf-8?B?44GE?==?utf-8?B?44GG?=");
  const std::string a = AnalyseMessageText(src);
  EXPECT_NE(a.find(Sjis("あいう")), std::string::npos);
}

TEST(Tokenizer, MultipartWithOneBoundaryLineIsTokenizedRaw) {
  PluginEnvironment env;
  const std::string src =
      "From: a@b\r\nContent-Type: multipart/mixed; boundary=\"XXXXBOUND\"\r\n\r\n--XXXXBOUND\r\n"
      "Content-Transfer-Encoding: base64\r\n\r\naGVsbG8gd29ybGQ=\r\n";
  const std::string a = AnalyseMessageText(src);
  EXPECT_NE(a.find("aGVsbG8gd29ybGQ="), std::string::npos);
}

TEST(Tokenizer, MultipartDecodesTextPartsAndDropsOthers) {
  PluginEnvironment env;
  const std::string src =
      "From: a@b\r\nContent-Type: multipart/alternative; boundary=\"BOUNDARY1\"\r\n\r\npreamble\r\n"
      "--BOUNDARY1\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n\r\n"
      "cGxhaW5wYXJ0d29yZA==\r\n\r\n"
      "--BOUNDARY1\r\nContent-Type: text/html; charset=us-ascii\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
      "<html><head><title>TheTitle</title></head><body><p>visible=20text</p><script>hidden()</script>\r\n"
      "<a href=3D\"http://link.example/x\">l</a><img src=3D\"http://img.example/i.png\">"
      "<a href=3D\"mailto:who@where.example\">m</a></body></html>\r\n"
      "--BOUNDARY1\r\nContent-Disposition: attachment\r\n\r\nnotypepartword\r\nmore\r\nlines\r\n"
      "--BOUNDARY1\r\nContent-Type: application/octet-stream\r\n\r\nbinarypartword\r\nx\r\ny\r\n"
      "--BOUNDARY1--\r\n";
  // The plain part is base64-decoded; the HTML part is quoted-printable-decoded and read for its
  // title, visible text, links, images and mail addresses; script text and parts without a text
  // type are dropped.
  const std::string a = AnalyseMessageText(src);
  EXPECT_NE(a.find("plainpartword"), std::string::npos);
  EXPECT_NE(a.find("TheTitle"), std::string::npos);
  EXPECT_NE(a.find("visible text"), std::string::npos);
  EXPECT_NE(a.find("http://link.example/x"), std::string::npos);
  EXPECT_NE(a.find("http://img.example/i.png"), std::string::npos);
  EXPECT_NE(a.find("who@where.example"), std::string::npos);
  EXPECT_EQ(a.find("hidden"), std::string::npos);
  EXPECT_EQ(a.find("notypepartword"), std::string::npos);
  EXPECT_EQ(a.find("binarypartword"), std::string::npos);
  // Decoding must leave none of its temporary files in the plug-in's temp folder.
  EXPECT_FALSE(platform::FileExists(env.TempFolder() + "Sparrel.tmp"));
  EXPECT_FALSE(platform::FileExists(env.TempFolder() + "Sparrel.b64"));
  EXPECT_FALSE(platform::FileExists(env.TempFolder() + "Sparrel.qp"));
}

std::string Iso2022Mail(bool foldedCharset) {
  // The body is built as CP932 and converted to ISO-2022-JP; foldedCharset moves the charset onto
  // a continuation line.
  const std::string body = platform::ConvertText(platform::Utf8ToCp932("こんにちは世界です。安い商品"), "CP932",
                                                 "ISO-2022-JP");
  std::string ct = foldedCharset ? "Content-Type: text/plain;\r\n\tcharset=\"ISO-2022-JP\"\r\n"
                                 : "Content-Type: text/plain; charset=\"ISO-2022-JP\"\r\n";
  return "From: jp@example.jp\r\nSubject: test\r\n" + ct + "\r\n" + body + "\r\n";
}

TEST(Tokenizer, Iso2022JpWithNoJpMailGivesJp) {
  PluginEnvironment env;
  // With noJpMail set, a Japanese mail is analysed to just JP and still sets the Japanese flag.
  State().settings.bayes.noJpMail = "True";
  EXPECT_EQ(AnalyseMessageText(Iso2022Mail(false)), "JP");
  EXPECT_TRUE(Classifier().japaneseMailFlag);
}

TEST(Tokenizer, Iso2022JpIsConvertedAndSplitInJapaneseMode) {
  PluginEnvironment env;
  const auto t = Tokens(Iso2022Mail(false));
  EXPECT_TRUE(Classifier().japaneseMailFlag);
  // "に" and "は" are separators; the subject runs into the first body line.
  EXPECT_TRUE(Has(t, Sjis("testこん"))) << platform::Cp932ToUtf8(JoinLines(t));
  EXPECT_TRUE(Has(t, Sjis("世界")));
  EXPECT_TRUE(Has(t, Sjis("安い商品")));
}

TEST(Tokenizer, FoldedCharsetIsMissedButTheEscapeSequenceIsSeen) {
  PluginEnvironment env;
  const auto h = ScanMailHeader(SplitLines(Iso2022Mail(true)));
  // The header scan keeps only the first line of a folded Content-Type, so the charset is lost;
  // the escape sequence in the body still marks the mail Japanese.
  EXPECT_EQ(h.contentType, " text/plain;");
  const auto t = Tokens(Iso2022Mail(true));
  EXPECT_TRUE(Classifier().japaneseMailFlag);
  EXPECT_TRUE(Has(t, Sjis("安い商品")));
}

TEST(Tokenizer, TokenLimitAndLineCap) {
  PluginEnvironment env;
  std::string src = "From: a@b\r\nX-Mailer: m\r\nSubject: s\r\n\r\n";
  for (int i = 0; i < 400; ++i) src += "word" + std::to_string(i) + "x\t\r\n";
  // 400 lines are capped to 210; with TAB separators 210 body tokens + header tokens > 299.
  const auto t = Tokens(src);
  EXPECT_LE(t.size(), 299u);
  // Only the value in force when Tokens runs matters: with tokenMaxNum 300, the 400 words on one
  // body line give exactly 299 tokens.
  State().settings.bayes.tokenMaxNum = 1000;
  std::string many = "From: a@b\r\nX-Mailer: m\r\nSubject: s\r\n\r\n";
  for (int i = 0; i < 400; ++i) many += "w" + std::to_string(i) + "x ";
  many += "\r\n";
  State().settings.bayes.tokenMaxNum = 300;
  const auto t2 = Tokens(many);
  EXPECT_EQ(t2.size(), 299u);
}

TEST(Tokenizer, QueueIsServicedWhileSplitting) {
  int ran = 0;
  // SplitIntoTokens services the platform event queue, so the posted callback runs exactly once
  // during the call.
  platform::PostEvent([&] { ++ran; });
  SplitIntoTokens("a b c", false);
  EXPECT_EQ(ran, 1);
}

// Golden files: tests/fixtures/bayes/NAME.eml -> NAME.tokens (UTF-8). Set
// SPARREL_UPDATE_GOLDEN=1 to rewrite them after an intended change.
TEST(Tokenizer, GoldenFiles) {
  const std::string dir = std::string(SPARREL_TEST_FIXTURES) + "/bayes/";
  int compared = 0;
  for (const auto& name : platform::ListFiles(dir)) {
    if (name.size() < 4 || name.substr(name.size() - 4) != ".eml") continue;
    // Each mail gets a fresh PluginEnvironment so state from one fixture can't leak into the next.
    PluginEnvironment env;
    const std::string source = platform::ReadFile(dir + name).value();
    const std::string report = platform::Cp932ToUtf8(offline::TokensReport(source));
    const std::string golden = dir + name.substr(0, name.size() - 4) + ".tokens";
    if (std::getenv("SPARREL_UPDATE_GOLDEN")) platform::WriteFileAtomic(golden, report);
    // A missing golden file compares against placeholder text and fails rather than throwing.
    EXPECT_EQ(report, platform::ReadFile(golden).value_or("(missing golden file)")) << name;
    ++compared;
  }
  // At least 4 comparisons are required, so an empty or misplaced fixture folder can't pass.
  EXPECT_GE(compared, 4);
}

}  // namespace
}  // namespace sparrel

namespace sparrel {
namespace {

using test::RunSparrelTool;

TEST(SparrelTool, TokensPrintsTheGoldenReportAndScoreUsesTheFolder) {
  const std::string dir = std::string(SPARREL_TEST_FIXTURES) + "/bayes/";
  if (!test::SparrelToolBuilt()) GTEST_SKIP() << "sparrel-tool not built";
  EXPECT_EQ(RunSparrelTool({"tokens", dir + "plain.eml"}), platform::ReadFile(dir + "plain.tokens").value());
  test::TempFolder folder;
  // Learning plain.eml as spam into an empty folder must leave 1 spam and 0 white mails, and the
  // stored database must be whole 27-byte records.
  EXPECT_NE(RunSparrelTool({"learn", "spam", "--plugin-folder", folder.path, dir + "plain.eml"}).find("learned 1 of 1 mails"),
            std::string::npos);
  const std::string score = RunSparrelTool({"score", dir + "plain.eml", "--plugin-folder", folder.path, "--mode", "GR"});
  EXPECT_NE(score.find("mode GR, SpamMailCount 1, WhiteMailCount 0"), std::string::npos) << score;
  EXPECT_NE(score.find("score "), std::string::npos);
  EXPECT_EQ(platform::FileSize(folder.path + "Sparrel.spm").value() % 27, 0u);
}

// An empty or missing folder is an error: nothing lands in the root folder.
TEST(SparrelTool, EmptyOrMissingPluginFolderIsAnError) {
  const std::string mail = std::string(SPARREL_TEST_FIXTURES) + "/bayes/plain.eml";
  if (!test::SparrelToolBuilt()) GTEST_SKIP() << "sparrel-tool not built";
  test::TempFolder folder;
  const std::string cwd = std::filesystem::current_path().string();
  // Running from inside the temp folder means a relative path mistake would create files there,
  // which the last check catches.
  std::filesystem::current_path(folder.path);  // where a relative mistake would land
  const std::vector<std::vector<std::string>> runs{{"learn", "spam", "--plugin-folder", "", mail},
                                                   {"learn", "clean", "--plugin-folder", "missing", mail},
                                                   {"score", mail, "--plugin-folder", ""},
                                                   {"score", mail, "--plugin-folder", "missing"}};
  for (const auto& args : runs) {
    const std::string out = RunSparrelTool(args);
    // Every run must print the tool's error prefix and must not report learning anything.
    EXPECT_NE(out.find("sparrel-tool: "), std::string::npos) << args[0] << " " << args[3] << "\n" << out;
    EXPECT_EQ(out.find("learned"), std::string::npos) << args[0] << " " << args[3];
  }
  std::filesystem::current_path(cwd);
  // The file-system root is checked too, for the database and the settings file.
  EXPECT_FALSE(platform::FileExists("/Sparrel.spm"));
  EXPECT_FALSE(platform::FileExists("/Sparrel.ini"));
  EXPECT_TRUE(platform::ListFiles(folder.path).empty());
}

}  // namespace
}  // namespace sparrel
