/*
 * Tests report templates and how reports are composed. ParseTemplate splits a template into a
 * header part, which gives the subject, the destination and the ISO-2022-JP flag, and a body part
 * kept as lines. TemplateBodyText fills the body's placeholders from ReportMailFields, and
 * SplitFrom divides a From value into a name and an address. The compose call and CmdSendEtc are
 * then run against the fixture's host, checking the mail's fields, the marker header and the
 * fields left behind afterwards.
 */
#include "plugin/report/report_template.hpp"

#include "platform/files.hpp"
#include "plugin/core/text.hpp"
#include "plugin/report/report_compose.hpp"
#include "plugin/report/send_etc.hpp"
#include "tests/report/report_fixture.hpp"

namespace sparrel::test {
namespace {

using platform::Answer;

TEST(ReportTemplate, HeaderPartBodyPartAndDestinations) {
  struct Case {
    std::string name, text, subject;
    std::vector<std::string> body;
    std::optional<std::string> to;
    bool iso;
  };
  // The header part ends at the first empty line. A later Subject replaces an earlier one, and a
  // Reply-To placed before To becomes the destination. A line starting with blanks is appended to
  // the subject, and "To:" found in a body line also sets the destination.
  for (const Case& c : {
           Case{"plain", "Subject: Spam report\r\n\r\nHello\r\nBye", "Spam report", {"Hello", "Bye"}, {}, false},
           Case{"a later subject wins", "Subject: one\r\nSubject: two\r\n\r\nx", "two", {"x"}, {}, false},
           Case{"Reply-To is the first To line", "Reply-To: r@x.test\r\nTo: t@x.test\r\nSubject: s\r\n\r\nb",
                "s", {"b"}, "r@x.test", false},
           Case{"a continuation line under To joins the subject", "Subject: Spam\r\nTo: t@x.test\r\n  and more\r\n\r\n",
                "Spam  and more", {}, "t@x.test", false},
           Case{"To in the body", "Subject: s\r\n\r\nplease forward To: a@x.test", "s", {"please forward To: a@x.test"},
                "a@x.test", false},
           Case{"no empty line: no body", "Subject: s\r\nline", "s", {}, {}, false},
           Case{"ISO-2022-JP in a comment", "# charset ISO-2022-JP\r\nSubject: s\r\n\r\nb", "s", {"b"}, {}, true},
       }) {
    SCOPED_TRACE(c.name);
    const ReportTemplate tml = ParseTemplate(c.text);
    EXPECT_EQ(tml.subject, c.subject);
    EXPECT_EQ(tml.bodyLines, c.body);
    EXPECT_EQ(tml.to, c.to);
    EXPECT_EQ(tml.iso2022jp, c.iso);
  }
}

TEST(ReportTemplate, PlaceholdersInOrderAndTheLastLineKeptWhole) {
  ReportMailFields f;
  f.subject = "Win %d";  // a value holding a later placeholder is replaced again
  f.from = "Seller <s@x.test>";
  f.fromName = "Seller ";
  f.fromAddress = "s@x.test";
  f.date = "Tue";
  f.messageText = "text";
  // Placeholders are replaced one after another over the whole text. So %d inside the already
  // inserted subject is filled too, and in %%s the second % together with s is still taken as %s.
  const ReportTemplate tml = ParseTemplate("Subject: x\r\n\r\n%s|%f|%n|%a|%m|%d %%s\r\nEnd.");
  std::vector<std::string> converted;
  const std::string body = TemplateBodyText(tml, f, [&](const std::string& line) {
    converted.push_back(line);
    return line;
  });
  // "End." has no line break in the file but gets a CRLF in the body.
  EXPECT_EQ(body, "Win Tue|Seller <s@x.test>|Seller |s@x.test|text|Tue %Win Tue\r\nEnd.\r\n");
  EXPECT_TRUE(converted.empty());  // no ISO-2022-JP in the file
  f.headerText = "H: v\r\n";
  // With an empty template text, the body is the separator, three empty lines, the header text and
  // then the message text.
  EXPECT_EQ(ReportMailBody("", f), "   ----- The original message was received -----\r\n\r\n\r\n\r\nH: v\r\ntext");
}

TEST(ReportFields, FromSplitsAtTheFirstAngleBracket) {
  struct Case {
    std::string from, name, address;
  };
  // The value is trimmed and then split at the first "<". The name keeps its inner trailing blank,
  // the address stops at ">", and without "<" the whole value is the address.
  for (const Case& c : {Case{" Seller <s@x.test> ", "Seller ", "s@x.test"}, Case{"s@x.test", "", "s@x.test"},
                        Case{"<s@x.test>", "", "s@x.test"}, Case{"Odd <", "Odd ", ""}, Case{"", "", ""}}) {
    SCOPED_TRACE(c.from);
    const FromParts parts = SplitFrom(c.from);
    EXPECT_EQ(parts.name, c.name);
    EXPECT_EQ(parts.address, c.address);
  }
}

class ComposeTest : public ReportTest {};

TEST_F(ComposeTest, TheSubjectsPlaceholdersAreFilledOnceAndTheAddressCannotAddFields) {
  auto& f = Reports().fields;
  f.subject = "Pills %d";
  f.fromAddress = "s@x.test";
  f.date = "Tue";
  f.headerText = "H: v\r\n";
  // The subject is trimmed and its placeholders are filled from the fields. The To value goes in
  // as it is, so its query text does not become a Cc or a body.
  KxaComposeMail("a@x.test?cc=evil@attacker.test&body=hi", "Body\r\n", "", " Report: %s from %a ", 0);
  const auto& mail = Composed();
  EXPECT_EQ(mail.Field("Subject").value_or(""), "Report: Pills Tue from s@x.test");
  EXPECT_EQ(mail.Field("To").value_or(""), "a@x.test?cc=evil@attacker.test&body=hi");
  EXPECT_FALSE(mail.Field("Cc").has_value());
  EXPECT_EQ(mail.body, "Body\r\n");
  // The compose call empties the fields it used.
  EXPECT_TRUE(f.subject.empty());
  EXPECT_TRUE(f.fromAddress.empty());
  EXPECT_TRUE(f.date.empty());
  EXPECT_EQ(f.headerText, "H: v\r\n");  // the report's end empties it
  // Not a report: no marker header.
  EXPECT_FALSE(mail.Field("X-Disposal-Request").has_value());
}

TEST_F(ComposeTest, CmdSendEtcComposesToTheTemplatesDestinations) {
  UseMail("From: Seller <s@x.test> \r\nSubject: Cheap \r\nDate: Tue\r\n\r\nBuy now.\r\n");
  const std::string jis = Api().Convert(Api().KXA_ISO_2022_JP, Sj("迷惑メールの報告です。"), 1);
  const std::string path = env.DataFolder() + "etc.tml";
  // The Content-Type charset marks the template as ISO-2022-JP, so its body lines are converted
  // and the composed body starts with the CP932 text.
  ASSERT_TRUE(platform::WriteFileAtomic(path, "Content-Type: text/plain; charset=ISO-2022-JP\r\nTo: abuse@isp.test\r\n"
                                              "Subject: [%s] from %a\r\n\r\n" + jis + "\r\nFrom: %f"));
  forms.openFiles = {path};
  env.ui.answers = {Answer::Yes};
  EXPECT_EQ(CmdSendEtc(), 0);
  ASSERT_EQ(env.ui.boxes.size(), 2u);  // the question, then the composing note
  EXPECT_EQ(env.ui.boxes[0].caption, Sj("処置依頼メールの作成"));
  // CmdSendEtc takes its destination from the template, so no form is shown.
  EXPECT_TRUE(forms.shown.empty());
  const auto& mail = Composed();
  EXPECT_EQ(mail.Field("To").value_or(""), "abuse@isp.test");
  // Unchanged subject; the address cut and trimmed.
  EXPECT_EQ(mail.Field("Subject").value_or(""), "[Cheap ] from s@x.test");
  EXPECT_EQ(mail.Field("X-Disposal-Request").value_or(""), "yes");
  EXPECT_TRUE(StartsWith(mail.body, Sj("迷惑メールの報告です。") + "\r\nFrom: Seller <s@x.test> \r\n   -----")) << mail.body;
  EXPECT_EQ(Field("X-Sparrel-SendComment"), "etc_mail_send");
  EXPECT_FALSE(Web().abuseMode);
  EXPECT_FALSE(Destination().etcMode);
  EXPECT_TRUE(InOrder(Log(), {" [Abuse]Start", " [Abuse]Template OK", " [Abuse]EtcSend", " [ComposeMail]OK",
                              " [Abuse]End..."}));
}

TEST_F(ComposeTest, CmdSendEtcDeclinedOrWithoutTemplateComposesNothing) {
  UseMail("From: s@x.test\r\nSubject: Cheap\r\n\r\nBuy now.\r\n");
  env.ui.answers = {Answer::No};
  EXPECT_EQ(CmdSendEtc(), 1);
  EXPECT_EQ(Field("X-Sparrel-SendComment"), "");
  env.ui.answers = {Answer::Yes};
  // forms.openFiles is empty, so the dialog returns no file and nothing is composed.
  EXPECT_EQ(CmdSendEtc(), 0);  // the dialog cancelled
  EXPECT_TRUE(env.host.host().composeWindows.empty());
  EXPECT_FALSE(Web().abuseMode);
  EXPECT_TRUE(InOrder(Log(), {" [Abuse]Start", " [Abuse]End..."}));
}

}  // namespace
}  // namespace sparrel::test
