// The settings dialog driven through its form model by control name, as a
// user acting on the window would, with "Sparrel.ini" in a temporary plug-in
// folder.
#include "plugin/ui/settings/settings_dialog.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <algorithm>
#include <functional>

#include "platform/fake/scripted_form_host.hpp"
#include "platform/environment.hpp"
#include "platform/files.hpp"
#include "platform/profile.hpp"
#include "plugin/core/process_state.hpp"
#include "plugin/ui/gestures.hpp"
#include "plugin/ui/plugin_forms.hpp"
#include "sparrel/messages.hpp"
#include "tests/support/plugin_environment.hpp"
#include "tests/support/text_in_order.hpp"
#include "tests/support/unprivileged.hpp"

namespace sparrel {
namespace {

using platform::forms::Form;

// Turns a message constant into a std::string so it can be concatenated with other text and
// compared with box texts.
std::string S(std::string_view text) { return std::string(text); }

class SettingsDialogTest : public ::testing::Test {
 protected:
  // Every form built during the test reports to the scripted host; the destructor detaches it so
  // no later test reaches a destroyed host.
  SettingsDialogTest() { platform::forms::SetFormHost(&host); }
  ~SettingsDialogTest() override { platform::forms::SetFormHost(nullptr); }

  std::string Ini() const { return env.PluginFolder() + "Sparrel.ini"; }
  void WriteIni(const std::string& text) { ASSERT_TRUE(platform::WriteFileAtomic(Ini(), text)); }
  // A missing key reads as "<absent>", so an expectation can tell an absent key from an empty
  // value.
  std::string IniValue(const char* section, const char* key) {
    return platform::Profile::Load(Ini()).Get(section, key, "<absent>");
  }
  // Show reads the settings file again each time, so tests write the file first and then call
  // this.
  Form& Show() {
    SettingsModel().Show();
    return SettingsModel().form();
  }
  Form& form() { return SettingsModel().form(); }
  // Only the text of each shown box, in order, for comparing the whole list at once.
  std::vector<std::string> BoxTexts() const {
    std::vector<std::string> texts;
    for (const auto& box : env.ui.boxes) texts.push_back(box.text);
    return texts;
  }

  test::PluginEnvironment env;
  platform::forms::ScriptedFormHost host;
};

// A prepared file with a value for every kind of control.
constexpr const char* kPreparedIni =
    "[Set]\r\nRandomID=0123456789abcdef0123456789abcdef\r\nFirstBoot=No\r\n"
    "WakeOn=On\r\nGettingTime=4\r\nUnCon=Off\r\nNoFilter=False\r\nSmallDataSize=True\r\nIPBLOff=-1\r\n"
    "URLBLOn=0\r\nHTTPTimeOut=2500\r\nTeamMesNG=-1\r\nStartSplash=0\r\nEasySpamReg=True\r\nAfterSendNoDlg=-1\r\n"
    "HitSpamSound=True\r\nSpamSoundPath=/tmp/hit.wav\r\nInsIP=3\r\nMouseG=On\r\nMTop=7\r\nMLeft=2\r\n"
    "UseHotKey=0\r\nHotKey=Ctrl+Q\r\nUseHotKeyAA=-1\r\n"
    "[Proxy]\r\nUse=On\r\nAddress=proxy.test\r\nPort=8080\r\nUser=me\r\n"
    "[Bayes]\r\nBayesOn=False\r\n[Debug]\r\nLogging=True\r\n";

// Creating the model builds the whole form without showing it.
TEST_F(SettingsDialogTest, CreationBuildsTheWindowAndEveryPage) {
  const Form& f = form();
  EXPECT_EQ(f.name(), "Form1");
  EXPECT_EQ(f.root().caption, S(msg::kDlgCaption));
  EXPECT_EQ(f.width, 403);
  EXPECT_EQ(f.height, 441);
  EXPECT_EQ(f.cancelButton, kCancelButton);
  for (const char* page : {kPageSettings, kPageAdvanced, kPageSpamCop, kPageWhite, kPageReport, kPageAbout,
                           kPageSpamFilter, kPageBayes, kPageTld, kPageProxy, kPageRequest, kPageOther}) {
    ASSERT_NE(f.Find(page), nullptr) << page;
    EXPECT_EQ(f.Find(page)->kind, platform::forms::Kind::Page) << page;
  }
  EXPECT_EQ(f.At("VersionLabel").caption, S(msg::kDlgVersionPrefix) + "2.068");
  EXPECT_EQ(f.At(kLastDownloadLabel).caption, S(msg::kLastListDownloadNone));
  EXPECT_FALSE(f.visible);
}

TEST_F(SettingsDialogTest, ShowFillsTheControlsFromTheFileAndReadsItAgainEveryTime) {
  WriteIni(kPreparedIni);
  Form& f = Show();
  EXPECT_TRUE(f.visible);
  EXPECT_EQ(host.shown, std::vector<std::string>{"Form1"});
  EXPECT_TRUE(f.At("WakeOn").checked);
  // The file stores the list index, not the minutes: index 4 shows the 15-minute item.
  EXPECT_EQ(f.At("GettingTime").ChosenItem(), "15" + S(msg::kDlgMinutes));
  EXPECT_FALSE(f.At("UnCon").checked);
  EXPECT_TRUE(f.At("SmallDataSize").checked);
  EXPECT_FALSE(f.At("BayesOn").checked);
  EXPECT_FALSE(f.At("BayesSettingsTab").enabled);  // the Bayesian tabs follow "BayesOn"
  // The file spells a set box several ways: On, True and -1 all check it, while Off, False and 0
  // leave it clear.
  EXPECT_TRUE(f.At("IPBLOff").checked);
  EXPECT_FALSE(f.At("URLBLOn").checked);
  EXPECT_EQ(f.At("MailOpe").itemIndex, 0);
  EXPECT_FALSE(f.At("SelectFolder").enabled);  // only for "フォルダを選択"
  EXPECT_TRUE(f.At("MTop").enabled);
  EXPECT_EQ(f.At("MTop").itemIndex, 7);
  EXPECT_EQ(f.At("MLeft").itemIndex, 2);
  EXPECT_EQ(f.At("HTTPTimeOut").text, "2500");
  EXPECT_TRUE(f.At("TeamMesNG").checked);
  // NoSplash is checked from StartSplash=0, the inverse of the stored value.
  EXPECT_TRUE(f.At("NoSplash").checked);
  EXPECT_TRUE(f.At("AfterSendNoDlg").checked);
  EXPECT_TRUE(f.At("AfterSendNoDlg").enabled);
  EXPECT_EQ(f.At(kSoundFileEdit).text, "/tmp/hit.wav");
  EXPECT_TRUE(f.At("Play").enabled);
  EXPECT_EQ(f.At("InsIP").itemIndex, 3);
  // InsIP takes its index from the file but stays hidden.
  EXPECT_FALSE(f.At("InsIP").visible);
  EXPECT_TRUE(f.At("SendLog").enabled);
  // The proxy page: on, with its fields.
  EXPECT_TRUE(f.At("Use").checked);
  EXPECT_EQ(f.At("Address").text, "proxy.test");
  EXPECT_EQ(f.At("Port").text, "8080");
  EXPECT_EQ(f.At("User").text, "me");
  EXPECT_TRUE(f.At("Pass").masked);
  // Slot 1 registered (editor and register button off, delete on), slot 3 not.
  EXPECT_EQ(f.At("HotKey").text, "Ctrl+Q");
  EXPECT_FALSE(f.At("UseHotKey").enabled);
  EXPECT_FALSE(f.At("HotKey").enabled);
  EXPECT_TRUE(f.At("HotKeyDelete1").enabled);
  EXPECT_TRUE(f.At("UseHotKeyAA").enabled);
  EXPECT_FALSE(f.At("HotKeyDelete3").enabled);
  // Loading kept the side-effect boxes quiet.
  EXPECT_TRUE(env.ui.boxes.empty()) << ::testing::PrintToString(BoxTexts());
  // Filling the box from the file does not count as a user change of the list size.
  EXPECT_FALSE(State().flags.smallSizeChanged);

  // Edited in the file while the host runs: the next show has it.
  std::string edited = kPreparedIni;
  // 13 and 6 are the lengths of the replaced texts, so only the value changes.
  edited.replace(edited.find("GettingTime=4"), 13, "GettingTime=0");
  edited.replace(edited.find("Use=On"), 6, "Use=Off");
  WriteIni(edited);
  // The dialog is hidden with Cancel first, so the next Show reads the edited file.
  f.At(kCancelButton).onClick();
  Show();
  EXPECT_EQ(f.At("GettingTime").itemIndex, 0);
  EXPECT_FALSE(f.At("Use").checked);
  EXPECT_EQ(f.At("Address").text, "");  // cleared when the proxy is off
  EXPECT_FALSE(f.At("Address").enabled);
  EXPECT_FALSE(f.At("UseIEProxy").enabled);
}

TEST_F(SettingsDialogTest, ShowDeletesAnEmptyWhiteListAndKeepsAFilledOne) {
  WriteIni(kPreparedIni);
  // Show deletes an empty white-list file and leaves one that holds an address.
  ASSERT_TRUE(platform::WriteFileAtomic(env.PluginFolder() + "Sparrel.whi", ""));
  ASSERT_TRUE(platform::WriteFileAtomic(env.PluginFolder() + "Sparrel.wh2", "\"10.0.0.1\"\r\n"));
  Show();
  EXPECT_FALSE(platform::FileExists(env.PluginFolder() + "Sparrel.whi"));
  EXPECT_TRUE(platform::FileExists(env.PluginFolder() + "Sparrel.wh2"));
}

// Each broken rule: its message, nothing written, the dialog stays open.
TEST_F(SettingsDialogTest, EachValidationShowsItsMessageAndSavesNothing) {
  struct Case {
    const char* name;
    // Each case breaks one rule on top of an unrelated change.
    std::function<void(Form&)> act;
    std::string_view message;
  } cases[] = {
      {"folder chosen without a folder", [](Form& f) { EXPECT_EQ(f.Choose("MailOpe", 1), ""); }, msg::kDlgNoFolder},
      {"proxy without an address",
       [](Form& f) {
         EXPECT_EQ(f.ChoosePage(kPageProxy), "");
         // Blanks alone count as no address.
         EXPECT_EQ(f.Type("Address", "  "), "");
         EXPECT_EQ(f.Type("Port", "8080"), "");
       },
       msg::kDlgNoProxy},
      {"proxy port 80a",
       [](Form& f) {
         EXPECT_EQ(f.ChoosePage(kPageProxy), "");
         EXPECT_EQ(f.Type("Port", "80a"), "");
       },
       msg::kDlgBadProxyPort},
  };
  WriteIni(kPreparedIni);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The dialog is shown afresh for every case, after the previous case closed it with Escape.
    Form& f = Show();
    const std::string before = platform::ReadFile(Ini()).value();
    env.ui.boxes.clear();
    EXPECT_EQ(f.Check("UnCon", true), "");  // a change that must not reach the file
    c.act(f);
    // The rules are checked even when the page holding the broken field is not in front.
    EXPECT_EQ(f.ChoosePage(kPageSettings), "");
    EXPECT_EQ(f.Click(kApplyButton), "");
    // Exactly one box, holding the case's message, with no saved notice after it.
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{S(c.message)});
    EXPECT_EQ(platform::ReadFile(Ini()).value(), before);
    EXPECT_TRUE(f.visible);
    // The record keeps the file's Off, so nothing from the rejected apply was taken in.
    EXPECT_EQ(CurrentSettings().unCon, "Off");
    // Escape hides the dialog so the next case can show it again.
    f.PressEscape();
  }
}

// Unlike Apply, OK closes the dialog even when a rule is broken.
TEST_F(SettingsDialogTest, OkWithABrokenRuleShowsItsMessageSavesNothingAndCloses) {
  WriteIni(kPreparedIni);
  Form& f = Show();
  const std::string before = platform::ReadFile(Ini()).value();
  ASSERT_EQ(f.ChoosePage(kPageProxy), "");
  ASSERT_EQ(f.Type("Port", "80a"), "");
  ASSERT_EQ(f.Click(kOkButton), "");
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{S(msg::kDlgBadProxyPort)});
  EXPECT_EQ(platform::ReadFile(Ini()).value(), before);
  EXPECT_FALSE(f.visible);
}

TEST_F(SettingsDialogTest, ApplyWritesTheControlsOnceAndTakesThemIntoTheRecord) {
  WriteIni(kPreparedIni);
  Form& f = Show();
  ASSERT_EQ(f.Check("UnCon", true), "");
  ASSERT_EQ(f.Choose("GettingTime", 3), "");
  ASSERT_EQ(f.ChoosePage(kPageProxy), "");
  ASSERT_EQ(f.Type("Port", "3128"), "");
  ASSERT_EQ(f.ChoosePage(kPageOther), "");
  ASSERT_EQ(f.Click("HotKeyDelete1"), "");
  ASSERT_EQ(f.Type("HotKeyA", "Ctrl+W"), "");
  ASSERT_EQ(f.Click("UseHotKeyA"), "");
  ASSERT_EQ(f.ChoosePage(kPageSpamFilter), "");
  // A non-empty result means the form model refused the action.
  EXPECT_NE(f.Choose("InsIP", 5), "");  // hidden: out of the user's reach
  ASSERT_EQ(f.Click(kApplyButton), "");
  // Apply confirms with one box and one beep and leaves the dialog open.
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{S(msg::kDlgSaved)});
  EXPECT_EQ(env.ui.beeps.size(), 1u);
  EXPECT_TRUE(f.visible);
  // Changed values reach the file, and untouched ones such as the timeout, MTop and the proxy
  // address are written back as they were.
  EXPECT_EQ(IniValue("Set", "UnCon"), "On");
  EXPECT_EQ(IniValue("Set", "GettingTime"), "3");
  EXPECT_EQ(IniValue("Proxy", "Port"), "3128");
  EXPECT_EQ(IniValue("Proxy", "Address"), "proxy.test");
  // Deleting slot 1 and registering slot A show in the file as UseHotKey -1 and UseHotKeyA 0.
  EXPECT_EQ(IniValue("Set", "UseHotKey"), "-1");
  EXPECT_EQ(IniValue("Set", "UseHotKeyA"), "0");
  EXPECT_EQ(IniValue("Set", "HotKeyA"), "Ctrl+W");
  EXPECT_EQ(IniValue("Set", "HTTPTimeOut"), "2500");
  EXPECT_EQ(IniValue("Set", "MTop"), "7");
  EXPECT_EQ(CurrentSettings().unCon, "On");
  EXPECT_EQ(CurrentSettings().proxy.port, "3128");
  EXPECT_EQ(CurrentSettings().gettingTime, 3);

  // OK applies quietly and closes.
  env.ui.boxes.clear();
  ASSERT_EQ(f.ChoosePage(kPageSettings), "");
  ASSERT_EQ(f.Check("WakeOn", false), "");
  ASSERT_EQ(f.Click(kOkButton), "");
  // OK writes without the saved notice.
  EXPECT_TRUE(env.ui.boxes.empty());
  EXPECT_EQ(IniValue("Set", "WakeOn"), "Off");
  EXPECT_FALSE(f.visible);
}

// "適用" and OK: the error, the file and the record as they were, the dialog open with the user's choices.
TEST_F(SettingsDialogTest, AFailedWriteIsShownAsAnErrorAndKeepsFileAndRecord) {
  SPARREL_SKIP_WITHOUT_POSIX_PERMISSIONS();
  WriteIni(kPreparedIni);
  Form& f = Show();
  const std::string before = platform::ReadFile(Ini()).value();
  ASSERT_EQ(f.Check("UnCon", true), "");
  // A read-only plug-in folder makes the settings write fail.
  ASSERT_EQ(::chmod(env.PluginFolder().c_str(), 0555), 0);
  // Runs as a user other than root, since root would not be stopped by the permission bits; the
  // checks run inside the lambda and their combined result decides the code checked below.
  const int result = test::AsUnprivilegedUser([&] {
    env.ui.boxes.clear();
    const bool refused = f.Click(kApplyButton).empty() && env.ui.boxes.size() == 1 &&
                         env.ui.boxes[0].icon == platform::Icon::Error &&
                         env.ui.boxes[0].text.find(S(msg::kDlgSaveFailed)) == 0;
    env.ui.boxes.clear();
    // A failed write keeps the dialog open on OK too, with one error box.
    const bool keptOpen = f.Click(kOkButton).empty() && env.ui.boxes.size() == 1 && f.visible;
    return refused && keptOpen && CurrentSettings().unCon == "Off";
  });
  ::chmod(env.PluginFolder().c_str(), 0755);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(platform::ReadFile(Ini()).value(), before);
}

TEST_F(SettingsDialogTest, SideEffectBoxesSpeakOnlyWhenTheUserChangesThem) {
  struct Case {
    const char* box;
    std::string_view on, off;
  } cases[] = {
      {"SmallDataSize", msg::kDlgSmallSizeOn, msg::kDlgSmallSizeOff},
      {"BayesOn", msg::kDlgBayesEnabled, msg::kDlgBayesDisabled},
      {"IPBLOff", msg::kDlgIpblDisabled, msg::kDlgIpblEnabled},
      {"URLBLOn", msg::kDlgUrlblEnabled, msg::kDlgUrlblDisabled},
  };
  // Every box in the file the other way round from its default: the show changes each of them, quietly.
  WriteIni("[Set]\r\nSmallDataSize=True\r\nIPBLOff=-1\r\nURLBLOn=-1\r\n[Bayes]\r\nBayesOn=False\r\n");
  Form& f = Show();
  EXPECT_TRUE(env.ui.boxes.empty()) << ::testing::PrintToString(BoxTexts());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.box);
    const bool was = f.At(c.box).checked;
    env.ui.boxes.clear();
    ASSERT_EQ(f.Click(c.box), "");
    ASSERT_EQ(f.Click(c.box), "");
    // Two clicks flip the box and back, so a box that starts checked gives its off message first
    // and then its on message. For IPBLOff, checking gives the disabled message.
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{S(was ? c.off : c.on), S(was ? c.on : c.off)}));
  }
  // The list size changed: "適用" writes it (the exit then discards the list data).
  EXPECT_TRUE(State().flags.smallSizeChanged);
  // The two clicks left the box checked; unchecking it makes the applied value False.
  ASSERT_EQ(f.Check("SmallDataSize", false), "");
  ASSERT_EQ(f.Click(kApplyButton), "");
  EXPECT_EQ(IniValue("Set", "SmallDataSize"), "False");
}

TEST_F(SettingsDialogTest, BoxesEnableTheControlsThatDependOnThem) {
  WriteIni(kPreparedIni);
  Form& f = Show();
  // NoFilter switches off every control of the filtering options, including the folder choice.
  ASSERT_EQ(f.Check("NoFilter", true), "");
  for (const char* name : {"WakeOn", "GettingTime", "UnCon", kDownloadButton, "MailOpe", "SelectFolder", "SelFol"}) {
    EXPECT_FALSE(f.At(name).enabled) << name;
  }
  ASSERT_EQ(f.Check("NoFilter", false), "");
  EXPECT_TRUE(f.At("WakeOn").enabled);
  ASSERT_EQ(f.Check("MouseG", false), "");
  EXPECT_FALSE(f.At("MRight").enabled);
  // The queued Ok answers the box that checking BayesOn brings up, and the boxes are cleared
  // afterwards.
  env.ui.answers.push_back(platform::Answer::Ok);
  ASSERT_EQ(f.Check("BayesOn", true), "");
  EXPECT_TRUE(f.At("BayesSettingsTab").enabled);
  env.ui.boxes.clear();
  ASSERT_EQ(f.ChoosePage(kPageSpamFilter), "");
  ASSERT_EQ(f.Check("EasySpamReg", false), "");
  EXPECT_FALSE(f.At("AfterSendNoDlg").checked);  // unchecked with it
  EXPECT_FALSE(f.At("AfterSendNoDlg").enabled);
  ASSERT_EQ(f.Check("SIPChache", false), "");
  EXPECT_FALSE(f.At("BayesSendIP").enabled);
  ASSERT_EQ(f.Check("HitSpamSound", false), "");
  EXPECT_FALSE(f.At("Play").enabled);
  EXPECT_EQ(CurrentSettings().hitSpamSound, "False");  // at once, without "適用"
  ASSERT_EQ(f.ChoosePage(kPageOther), "");
  ASSERT_EQ(f.Check("Logging", false), "");
  EXPECT_FALSE(f.At("SendLog").enabled);
  ASSERT_EQ(f.ChoosePage(kPageProxy), "");
  ASSERT_EQ(f.Check("Use", false), "");
  EXPECT_FALSE(f.At("Port").enabled);
  // None of the later checks shows a box.
  EXPECT_TRUE(env.ui.boxes.empty()) << ::testing::PrintToString(BoxTexts());
}

TEST_F(SettingsDialogTest, TheTimeOutIsTakenWhenTheFieldIsLeftAndANonNumberGoesTo5000) {
  WriteIni(kPreparedIni);
  Form& f = Show();
  ASSERT_EQ(f.ChoosePage(kPageOther), "");
  // Typing leaves the field, which is when the value is taken.
  ASSERT_EQ(f.Type("HTTPTimeOut", "3000"), "");
  EXPECT_EQ(CurrentSettings().httpTimeOut, 3000);
  EXPECT_TRUE(env.ui.boxes.empty());
  ASSERT_EQ(f.Type("HTTPTimeOut", "3s"), "");
  // The rejected text is quoted between the two halves of the message.
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{S(msg::kDlgNotNumberHead) + "3s" + S(msg::kDlgNotNumberTail)});
  EXPECT_EQ(env.ui.beeps, std::vector<platform::Sound>{platform::Sound::Error});
  // Both the field and the record fall back to 5000.
  EXPECT_EQ(f.At("HTTPTimeOut").text, "5000");
  EXPECT_EQ(CurrentSettings().httpTimeOut, 5000);
}

TEST_F(SettingsDialogTest, TheServicePagesAreHiddenWhileTheServiceIsUnavailable) {
  WriteIni(kPreparedIni);
  // Set before Show, since page visibility is decided at each show.
  State().flags.serviceUnavailable = true;
  Form& f = Show();
  for (const char* page : {kPageSpamCop, kPageWhite, kPageReport}) {
    EXPECT_FALSE(f.At(page).visible) << page;
    // A hidden page cannot be chosen, so the form model returns an error text.
    EXPECT_NE(f.ChoosePage(page), "") << page;
  }
  EXPECT_TRUE(f.At(kPageAbout).visible);
  // The download does nothing then.
  int downloads = 0;
  // The stub counts calls, so a count of 0 after the click shows the download was not started.
  SettingsModel().listDownload = [&] { return ++downloads; };
  ASSERT_EQ(f.Click(kDownloadButton), "");
  EXPECT_EQ(downloads, 0);

  f.PressEscape();
  State().flags.serviceUnavailable = false;
  Show();
  EXPECT_TRUE(f.At(kPageReport).visible);
}

TEST_F(SettingsDialogTest, HelpAsksForTheContextOfThePageInFront) {
  struct Case {
    const char* page;
    int context;
  } cases[] = {{kPageSettings, 90},  {kPageSpamFilter, 94}, {kPageBayes, 96},    {"BayesLearningTab", 98},
               {"BayesDatabaseTab", 92}, {kPageTld, 100},
               {kPageProxy, 102},    {kPageRequest, 104},   {kPageOther, 106},   {kPageSpamCop, 108},
               {kPageWhite, 110},    {kPageReport, 112},    {kPageAbout, 114}};
  WriteIni(kPreparedIni);
  Form& f = Show();
  for (const auto& c : cases) {
    ASSERT_EQ(f.ChoosePage(c.page), "") << c.page;
    EXPECT_EQ(SettingsModel().HelpContext(), c.context) << c.page;
  }
}

TEST_F(SettingsDialogTest, HelpOpensThePageOfItsContextOrSaysThatThereIsNone) {
  WriteIni(kPreparedIni);
  Form& f = Show();
  ASSERT_EQ(f.ChoosePage(kPageProxy), "");
  ASSERT_EQ(f.Click(kHelpButton), "");
  // Without a help folder, the help button says there is no help and beeps.
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{S(msg::kDlgNoHelp)});
  EXPECT_EQ(env.ui.beeps.size(), 1u);

#if defined(_WIN32)
  GTEST_SKIP() << "the opener stand-in is a shell script; Windows opens pages through the shell";
#endif
  // With the pages installed: the opener gets the context's page.
  const std::string opened = env.Root() + "opened.txt", opener = env.Root() + "opener.sh";
  ASSERT_TRUE(platform::WriteFileAtomic(opener, "#!/bin/sh\nprintf '%s\\n' \"$1\" >>'" + opened + "'\n"));
  ASSERT_EQ(::chmod(opener.c_str(), 0755), 0);
  // The environment value points the platform's opener at the script; it is removed right after
  // the click so later tests use the default.
  platform::SetEnvironmentValue("KESTRIX_OPENER", opener);
  platform::CreateFolders(env.PluginFolder() + "help/");
  // 102 is the context of the proxy page, which is in front.
  ASSERT_TRUE(platform::WriteFileAtomic(env.PluginFolder() + "help/102.html", "<html></html>"));
  env.ui.boxes.clear();
  ASSERT_EQ(f.Click(kHelpButton), "");
  platform::RemoveEnvironmentValue("KESTRIX_OPENER");
  EXPECT_TRUE(env.ui.boxes.empty());
  // The opener receives the path of the context's page.
  EXPECT_EQ(platform::ReadFile(opened).value_or(""), env.PluginFolder() + "help/102.html\n");
}

TEST_F(SettingsDialogTest, FolderSelectionTakesAFolderOfTheMailboxAndRefusesTheOthers) {
  WriteIni(kPreparedIni);
  Form& f = Show();
  ASSERT_EQ(f.Choose("MailOpe", 1), "");
  using Outcome = platform::forms::FolderChoice::Outcome;
  // The first browse is cancelled; only the request it was made with is inspected.
  host.folders.push_back({Outcome::Cancelled, ""});
  ASSERT_EQ(f.Click("SelectFolder"), "");
  ASSERT_EQ(host.folderRequests.size(), 1u);
  const auto request = host.folderRequests[0];
  EXPECT_EQ(request.caption, S(msg::kDlgBrowseCaption));
  EXPECT_EQ(request.root.rfind(env.DataFolder(), 0), 0u) << request.root;
  // The browser names folders with the platform's separator.
  const std::string sep(1, platform::kSeparator);
  // The three sample names starting with ! or # are refused by the request's check callback, one
  // level or two below the root.
  for (const std::string& refused : {sep + "!Trash", sep + "Sub" + sep + "!!!!Outbox", sep + "#Search"}) {
    EXPECT_EQ(request.check(request.root + refused), S(msg::kDlgFolderRefused)) << refused;
  }
  EXPECT_EQ(request.check(request.root + sep + "Spam"), "");

  // A folder of the mailbox: its ID below the data folder, shown by its display name.
  const std::string spam = request.root + sep + "Spam";
  std::filesystem::create_directories(spam);
  host.folders.push_back({Outcome::Chosen, spam});
  ASSERT_EQ(f.Click("SelectFolder"), "");
  // The expected ID is the path below the data folder, with backslashes as separators and a
  // trailing backslash, whatever the platform separator.
  std::string id = spam.substr(env.DataFolder().size()) + "\\";
  std::replace(id.begin(), id.end(), platform::kSeparator, '\\');
  ASSERT_EQ(f.Click(kApplyButton), "");
  EXPECT_EQ(IniValue("Set", "MailOpe"), "Sel");
  EXPECT_EQ(IniValue("Set", "SelFol"), id);
  EXPECT_FALSE(f.At("SelFol").text.empty());

  // The mailbox itself: spam goes to the trash.
  env.ui.boxes.clear();
  host.folders.push_back({Outcome::Chosen, request.root});
  ASSERT_EQ(f.Click("SelectFolder"), "");
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{S(msg::kDlgFolderIsTrash)});
  // Choosing the mailbox root falls back to the first action and clears the folder.
  EXPECT_EQ(f.At("MailOpe").itemIndex, 0);
  EXPECT_EQ(f.At("SelFol").text, "");

  // A browser that lets a refused folder through is not followed.
  ASSERT_EQ(f.Choose("MailOpe", 1), "");
  host.folders.push_back({Outcome::Chosen, request.root + sep + "!Trash"});
  ASSERT_EQ(f.Click("SelectFolder"), "");
  // The refusal goes to the status text, not to a box, and the folder stays empty.
  EXPECT_EQ(f.statusText, S(msg::kDlgFolderRefused));
  EXPECT_EQ(f.At("SelFol").text, "");

  // A failing browser: the message, and the button goes.
  env.ui.boxes.clear();
  host.folders.push_back({Outcome::Failed, ""});
  ASSERT_EQ(f.Click("SelectFolder"), "");
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{S(msg::kDlgBrowseFailed)});
  EXPECT_FALSE(f.At("SelectFolder").visible);
}

TEST_F(SettingsDialogTest, CancelEscapeAndTheSystemCloseHideTheDialogAndTurnBackToTheFirstPage) {
  WriteIni(kPreparedIni);
  Form& f = Show();
  ASSERT_EQ(f.ChoosePage(kPageAbout), "");
  // Choosing the About page starts both scrolls.
  EXPECT_TRUE(SettingsModel().CreditsScrolling());
  EXPECT_TRUE(SettingsModel().LineScrolling());
  const std::string before = platform::ReadFile(Ini()).value();
  ASSERT_EQ(f.ChoosePage(kPageOther), "");
  ASSERT_EQ(f.Check("TeamMesNG", false), "");  // dropped by the cancel
  ASSERT_EQ(f.PressEscape(), "");
  EXPECT_FALSE(f.visible);
  EXPECT_FALSE(SettingsModel().CreditsScrolling());
  EXPECT_FALSE(SettingsModel().LineScrolling());
  // Closing turns the page control back to the first page for the next show.
  EXPECT_EQ(f.At(kMainPages).ActivePage()->name, kPageSettings);
  EXPECT_EQ(platform::ReadFile(Ini()).value(), before);

  Show();
  EXPECT_TRUE(f.visible);
  f.CloseBySystem();
  EXPECT_FALSE(f.visible);
  const std::string log = platform::ReadFile(env.PluginFolder() + "Sparrel.log").value_or("");
  // The first show's " [WindowShow]Start..." comes before the file says to log.
  EXPECT_TRUE(test::InOrder(log, {" [WindowShow]IniRead OK", " [WindowShow]WhiteListLoaded",
                                  " [WindowShow]TLDLoaded", " [WindowShow]End.", " [SetUp]Close",
                                  " [Form1]CloseQuery", " [WindowShow]Start...", " [WindowShow]End.",
                                  " [Form1]CloseQuery"}));
}

TEST_F(SettingsDialogTest, TheStatisticsCommandShowsTheReportPage) {
  WriteIni(kPreparedIni);
  // ShowOnPage opens the dialog directly on the report page.
  SettingsModel().ShowOnPage(kPageReport);
  EXPECT_EQ(form().At(kMainPages).ActivePage()->name, kPageReport);
  EXPECT_TRUE(form().visible);
}

TEST_F(SettingsDialogTest, DownloadNowTakesTheProxyFieldsForThisDownloadAndRefusesEmptyOnes) {
  WriteIni(kPreparedIni);
  Form& f = Show();
  bool buttonDuringDownload = true;
  std::string portDuringDownload;
  // The stub records the button state and the record's port while the download runs, then returns
  // 0.
  SettingsModel().listDownload = [&] {
    buttonDuringDownload = f.At(kDownloadButton).enabled;
    portDuringDownload = CurrentSettings().proxy.port;
    return 0;
  };
  ASSERT_EQ(f.ChoosePage(kPageProxy), "");
  // An empty port makes the download refuse, with one message.
  ASSERT_EQ(f.Type("Port", ""), "");
  ASSERT_EQ(f.ChoosePage(kPageSettings), "");
  ASSERT_EQ(f.Click(kDownloadButton), "");
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{S(msg::kProxyFieldsMissing)});
  EXPECT_EQ(portDuringDownload, "");

  ASSERT_EQ(f.ChoosePage(kPageProxy), "");
  ASSERT_EQ(f.Type("Port", "3128"), "");
  ASSERT_EQ(f.ChoosePage(kPageSettings), "");
  ASSERT_EQ(f.Click(kDownloadButton), "");
  // The typed port is used for this download without Apply.
  EXPECT_EQ(portDuringDownload, "3128");
  EXPECT_FALSE(buttonDuringDownload);
  // The button is disabled during the download and enabled again after it.
  EXPECT_TRUE(f.At(kDownloadButton).enabled);
  EXPECT_EQ(IniValue("Proxy", "Port"), "8080");  // in memory only
}

TEST_F(SettingsDialogTest, DestroyRemovesTheGestureHookLogsAndMarksTheDialogReleased) {
  WriteIni(kPreparedIni);
  Show();
  // The hook is installed before Destroy so the test can show that Destroy removes it.
  InstallGestureHook();
  SettingsModel().Destroy();
  EXPECT_FALSE(GestureHookInstalled());
  EXPECT_TRUE(State().flags.settingsDialogReleased);
  EXPECT_FALSE(form().visible);
  EXPECT_NE(platform::ReadFile(env.PluginFolder() + "Sparrel.log").value_or("").find(" [Form1]Destroy"),
            std::string::npos);
}

}  // namespace
}  // namespace sparrel
