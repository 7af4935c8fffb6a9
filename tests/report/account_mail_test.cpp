/*
 * Tests how mails from the SpamCop service are taken when retrieved. An authorization or
 * password-reset mail replaces the stored account in the settings and in Sparrel.ini, and the
 * password is kept there only in protected form. The same mail from any other sender is refused
 * and logged. The link in an accepted-report mail is handed to the opener only when rcvOpenSpamCop
 * is on and the link is an http address, and other mails change nothing. The sender check rests on
 * the fixture's mail domain, spamcop.test.
 */
#include "plugin/report/spamcop_account.hpp"

#include <sys/stat.h>

#include "platform/environment.hpp"
#include "platform/files.hpp"
#include "platform/profile.hpp"
#include "plugin/core/secret_store.hpp"
#include "tests/report/report_fixture.hpp"

namespace sparrel::test {
namespace {

std::string Mail(const std::string& from, const std::string& subject, const std::string& body) {
  return "From: " + from + "\r\nTo: me@example.com\r\nSubject: " + subject + "\r\n\r\n" + body;
}

class AccountMailTest : public ReportTest {
 protected:
  std::string Ini(const std::string& key) {
    // The default "absent" tells a key that was never written apart from one written empty.
    return platform::ReadProfileValue(env.PluginFolder() + "Sparrel.ini", "Set", key, "absent");
  }
};

TEST_F(AccountMailTest, AuthorizationAndResetFromTheServiceReplaceTheAccount) {
  struct Case {
    bool known;
    std::string subject, body, user, password, title;
  };
  // The values are trimmed of surrounding blanks and keep characters such as & and =. The reset
  // case also shows that a "Re:" prefix on the subject is accepted.
  for (const Case& c : {
           Case{false, "SpamCop authorization", "Hello\r\nusername: new@example.com \r\npassword: s3cret\r\nBye\r\n",
                "new@example.com", "s3cret", Sj("SpamCopユーザー登録の完了")},
           Case{true, "Re: SpamCop password reset",
                "Your username is: me2@example.com\r\nYour password has been reset to:  n3w&=\r\n", "me2@example.com",
                "n3w&=", Sj("SpamCopパスワード更新の完了")},
       }) {
    SCOPED_TRACE(c.subject);
    auto& s = CurrentSettings();
    s.spamCopReg = c.known ? "Enable" : "";
    env.ui.boxes.clear();
    const std::string mail = Mail("SpamCop <service@mail.spamcop.test>", c.subject, c.body);
    EXPECT_EQ(OnRetrieve(mail, UseMail(mail)), 0);  // the retrieve notification takes it first
    EXPECT_EQ(s.spamCopReg, "Enable");
    EXPECT_EQ(s.spamCopMail, c.user);
    EXPECT_EQ(s.spamCopWeb, c.password);
    EXPECT_EQ(Ini("SpamCopReg"), "Enable");
    EXPECT_EQ(Ini("SpamCopMail"), c.user);
    // The ini holds the password only in protected form; unprotecting it gives back the plain
    // value.
    const std::string stored = Ini("SpamCopWeb");
    EXPECT_TRUE(IsProtectedSecret(stored)) << stored;
    EXPECT_EQ(UnprotectSecret(stored, OlderSecretForm::Plain).value_or(""), c.password);
    ASSERT_EQ(env.ui.boxes.size(), 1u);
    EXPECT_EQ(env.ui.boxes[0].caption, c.title);
  }
  EXPECT_EQ(Log().find("s3cret"), std::string::npos);
  EXPECT_TRUE(InOrder(Log(), {" [Rcv]SpamCop Regist OK.", " [Rcv]SpamCop password Changed."}));
}

// Only the address part counts: a display name naming the domain, a longer domain or a lookalike
// domain is refused, while the subdomain mail.spamcop.test passes in the test above.
TEST_F(AccountMailTest, AccountMailsFromAnyOtherSenderAreRefusedAndLogged) {
  for (const std::string from : {"Forger <service@attacker.test>", "service@spamcop.test.attacker.test",
                                 "service@evilspamcop.test", "spamcop.test <x@attacker.test>", ""}) {
    SCOPED_TRACE(from);
    auto& s = CurrentSettings();
    s.spamCopReg = "Enable";
    s.spamCopMail = "me@example.com";
    s.spamCopWeb = "pass";
    EXPECT_FALSE(TakeSpamCopMail(UseMail(Mail(from, "SpamCop password reset",
                                               "Your username is: evil@attacker.test\r\n"
                                               "Your password has been reset to: owned\r\n"))));
    EXPECT_EQ(s.spamCopMail, "me@example.com");
    EXPECT_EQ(s.spamCopWeb, "pass");
    EXPECT_TRUE(env.ui.boxes.empty());
  }
  // None of the refused mails wrote anything to the ini.
  EXPECT_EQ(Ini("SpamCopMail"), "absent");
  EXPECT_TRUE(ContainsText(Log(), " [Rcv]SpamCop mail refused: sender service@attacker.test"));
}

TEST_F(AccountMailTest, TheAcceptedMailsLinkIsOpenedOnlyWhenOnAndAWebAddress) {
#if defined(_WIN32)
  GTEST_SKIP() << "the opener stand-in is a shell script; Windows opens pages through the shell";
#endif
  const std::string opened = env.Root() + "opened.txt", opener = env.Root() + "opener.sh";
  // The script appends each argument it is started with to opened.txt, so the file lists every
  // address the plug-in opened, in order.
  ASSERT_TRUE(platform::WriteFileAtomic(opener, "#!/bin/sh\nprintf '%s\\n' \"$1\" >>'" + opened + "'\n"));
  ASSERT_EQ(::chmod(opener.c_str(), 0755), 0);
  platform::SetEnvironmentValue("KESTRIX_OPENER", opener);
  const std::string marker = "Use links to finish spam reporting (members use cookie-login please!):\r\n";
  // Only the first pair is both switched on and an http address, so it gives the one line expected
  // in opened.txt.
  for (const auto& [on, link] : std::vector<std::pair<bool, std::string>>{{true, "http://spamcop.test/sc?id=5"},
                                                                          {true, "file:///etc/passwd"},
                                                                          {true, "javascript:alert(1)"},
                                                                          {false, "http://spamcop.test/sc?id=6"}}) {
    CurrentSettings().rcvOpenSpamCop = on ? "True" : "False";
    EXPECT_FALSE(TakeSpamCopMail(UseMail(Mail("x@spamcop.test", "SpamCop has accepted 1 email", marker + link + "\r\n"))));
  }
  platform::RemoveEnvironmentValue("KESTRIX_OPENER");
  EXPECT_EQ(platform::ReadFile(opened).value_or(""), "http://spamcop.test/sc?id=5\n");
}

TEST_F(AccountMailTest, OtherMailsAreLeftAlone) {
  CurrentSettings().spamCopReg = "";
  // The subject names the service only in the body: nothing happens.
  EXPECT_FALSE(TakeSpamCopMail(UseMail(Mail("x@spamcop.test", "Hello", "SpamCop authorization\r\npassword: x\r\n"))));
  EXPECT_EQ(CurrentSettings().spamCopReg, "");
}

}  // namespace
}  // namespace sparrel::test
