/*
 * Tests the report plug-in's web window and its service settings against a simulated forms layer.
 * Window placement is read from the Form3 section of the plug-in folder's Sparrel.ini before a
 * showing and written back when the window is closed. While a page loads, the close button and the
 * status text change. Menu commands dispatch to the reporting handlers, and Debug profile entries
 * override the built-in SpamCop addresses. Each fixture test takes the window from ReportTest and
 * drives it through the forms hooks onShow and onChanged, which run while ShowModal holds the
 * window open.
 */
#include "plugin/report/web_window.hpp"

#include "platform/files.hpp"
#include "plugin/app/command_table.hpp"
#include "platform/profile.hpp"
#include "plugin/core/service_settings.hpp"
#include "tests/report/report_fixture.hpp"

namespace sparrel::test {
namespace {

using platform::forms::Form;

class WebWindowTest : public ReportTest {
 protected:
  // Path of the profile that holds the placement; the tests write and read it directly to check
  // what RestorePlacement and closing do with it.
  std::string Ini() const { return env.PluginFolder() + "Sparrel.ini"; }
};

TEST_F(WebWindowTest, PlacementIsRestoredBeforeEachShowingAndSavedByTheButtonOrEscape) {
  WebWindow& web = Web();
  web.RestorePlacement();  // nothing stored: centred
  EXPECT_TRUE(web.placement.centred);
  // An empty profile leaves the width at 694.
  EXPECT_EQ(web.form().width, 694);
  // Left is stored as 0, yet the log check below expects no Left entry among the applied values.
  ASSERT_TRUE(platform::WriteProfileValues(Ini(), {{"Form3", "Top", "40"}, {"Form3", "Left", "0"},
                                                   {"Form3", "Height", "500"}, {"Form3", "Width", "800"}}));
  // Restoring again after the values are written shows that placement is reread on each call, not
  // kept from the first one.
  web.RestorePlacement();
  EXPECT_FALSE(web.placement.centred);
  EXPECT_EQ(web.placement.top, 40);
  EXPECT_EQ(web.form().height, 500);
  EXPECT_EQ(web.form().width, 800);
  EXPECT_TRUE(InOrder(Log(), {" [Web Form3 Show]First Open", " [Web Form3 Show]Top 40", " [Web Form3 Show]Height 500",
                              " [Web Form3 Show]Width 800"}));
  EXPECT_EQ(Log().find(" [Web Form3 Show]Left"), std::string::npos);

  // Both modes are set so the test can check that the closing clears them.
  web.abuseMode = web.spamCopMode = true;
  forms.onShow = [](Form& form) {
    // The form must still be visible afterwards, so only the Escape press below ends the showing.
    form.CloseBySystem();  // the system's close is disabled
    EXPECT_TRUE(form.visible);
    form.width = 700;
    // Escape returns an empty string here, and the width of 700 set just before is what must reach
    // the profile.
    ASSERT_EQ(form.PressEscape(), "");
  };
  web.ShowModal();
  EXPECT_FALSE(web.form().visible);
  EXPECT_FALSE(web.abuseMode || web.spamCopMode);
  EXPECT_EQ(platform::ReadProfileValue(Ini(), "Form3", "Width", ""), "700");
  // Top was not changed during the showing, so the restored value of 40 is what is saved back.
  EXPECT_EQ(platform::ReadProfileValue(Ini(), "Form3", "Top", ""), "40");
}

TEST_F(WebWindowTest, WhileAPageLoadsTheButtonIsDisabledAndTheStatusSaysSo) {
  WebWindow& web = Web();
  std::vector<std::pair<bool, std::string>> seen;  // button enabled, status: at every redraw
  forms.onChanged = [&](Form& form) { seen.emplace_back(form.At(kWebCloseButton).enabled, web.Status()); };
  forms.onShow = [&](Form&) {
    // The request carries only a URL and starts a download, and Load completes it; so the first
    // redraw sees the busy state and the last redraw sees the finished one.
    web.Navigate({"http://page.test/", "", "", 0});
    Browser().Load("<P>page</P>");
  };
  web.ShowModal();
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen.front(), std::make_pair(false, Sj("ダウンロード中です。")));
  EXPECT_EQ(seen.back(), std::make_pair(true, Sj("ダウンロードが終了しました。")));
  // A finished load leaves the progress bar full.
  EXPECT_EQ(web.form().At(kWebProgressBar).position, web.form().At(kWebProgressBar).maximum);
  EXPECT_TRUE(InOrder(Log(), {" [Form3]Show", " [Web Form]URL http://page.test/", " [Web Form]Download End",
                              " [Web Form]Close"}));
}

TEST_F(WebWindowTest, TheMenuCommandsReachTheReportingCommands) {
  // The command table must be filled before Handlers() holds entries for the commands checked
  // below.
  FillCommandTable();
  UseMail("From: s@x.test\r\nSubject: Cheap\r\n\r\nBuy now.\r\n");
  struct Case {
    Command command;
    std::string title;
  };
  for (const Case& c : {Case{Command::SpamCop, Sj("SpamCopへの通報")}, Case{Command::HeaderCheck, Sj("ヘッダー調査")},
                        Case{Command::Abuse, Sj("Spamメール処置依頼作成")}, Case{Command::SendEtc, Sj("処置依頼メールの作成")}}) {
    env.ui.boxes.clear();
    // One No answer is queued for each command; each handler must return 1 after showing exactly
    // one box whose caption names that command.
    env.ui.answers = {platform::Answer::No};
    ASSERT_TRUE(Handlers()[c.command]);
    EXPECT_EQ(Handlers()[c.command](), 1);
    ASSERT_EQ(env.ui.boxes.size(), 1u);
    EXPECT_EQ(env.ui.boxes[0].caption, c.title);
  }
}

TEST(ReportSettings, SpamCopAddressesComeFromTheBuildUnlessDebugNamesOthers) {
  // Default-constructed settings carry the addresses built into the program.
  const ServiceSettings built;
  EXPECT_FALSE(built.spamCopUrl.empty());
  EXPECT_FALSE(built.spamCopMailDomain.empty());
  // A SpamCopSignUpURL holding only a space does not override the built value, while the other
  // three Debug keys replace theirs.
  const ServiceSettings s = ReadServiceSettings(platform::Profile::Parse(
      "[Debug]\r\nSpamCopURL=http://127.0.0.1:8080/\r\nSpamCopSignUpURL= \r\nSpamCopSubmitDomain=spam.example.net\r\n"
      "SpamCopMailDomain=mail.example.net\r\n"));
  EXPECT_EQ(s.spamCopUrl, "http://127.0.0.1:8080/");
  EXPECT_EQ(s.spamCopSignUpUrl, built.spamCopSignUpUrl);
  EXPECT_EQ(s.spamCopSubmitDomain, "spam.example.net");
  EXPECT_EQ(s.spamCopMailDomain, "mail.example.net");
}

}  // namespace
}  // namespace sparrel::test
