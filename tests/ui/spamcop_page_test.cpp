/*
 * Tests the SpamCop settings page against three stored accounts. It checks the shown user and a
 * password caption that masks or omits the stored password. It also checks the sign-up button and
 * the options written back by Store.
 */
#include "plugin/ui/settings/spamcop_page.hpp"

#include <gtest/gtest.h>

#include "tests/ui/pages_fixture.hpp"

namespace sparrel::test {
namespace {

TEST(SpamCopPage, ShowsTheAccountWithoutItsPasswordAndEnablesTheOptionsOnlyWithOne) {
  struct Case {
    std::string reg, user, shownUser;
    bool known;
  };
  PluginEnvironment env;
  DialogStandIn dialog;
  SpamCopPage page;
  dialog.Build(page);
  ASSERT_EQ(dialog.form().ChoosePage(kPageSpamCop), "");
  // Only the first case has an account; the literal NONE and an empty name both show as None and
  // leave the sign-up button enabled.
  for (const Case& c : {Case{"Enable", "me@example.com", "me@example.com", true}, Case{"", "NONE", "None", false},
                        Case{"", "", "None", false}}) {
    SCOPED_TRACE(c.reg + " " + c.user);
    Settings settings;
    settings.spamCopReg = c.reg;
    settings.spamCopMail = c.user;
    settings.spamCopWeb = "secret-pass";
    settings.rcvOpenSpamCop = "True";
    dialog.Fill(page, settings);
    EXPECT_EQ(dialog.At("SpamCopUser").caption, c.shownUser);
    const std::string password = dialog.At("SpamCopPassword").caption;
    EXPECT_EQ(password.find("secret"), std::string::npos);
    EXPECT_EQ(password, c.known ? "********" : "None");
    EXPECT_EQ(dialog.At("SpamCopSignUp").enabled, !c.known);
    EXPECT_TRUE(dialog.At("RcvOpenSpamCop").checked);
    // The combined option can be clicked, and is later stored as True, only when an account is
    // known.
    EXPECT_EQ(dialog.form().Click("SpamCopAndReg").empty(), c.known);
    Settings stored;
    page.Store(stored);
    EXPECT_EQ(stored.rcvOpenSpamCop, "True");
    EXPECT_EQ(stored.spamCopAndReg, c.known ? "True" : "False");
  }
}

}  // namespace
}  // namespace sparrel::test
