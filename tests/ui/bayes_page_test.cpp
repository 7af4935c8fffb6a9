#include "plugin/ui/settings/bayes_page.hpp"

#include <gtest/gtest.h>

#include "plugin/bayes/classifier_state.hpp"
#include "tests/ui/pages_fixture.hpp"

namespace sparrel::test {
namespace {

class BayesPageTest : public ::testing::Test {
 protected:
  // Each test starts with the page built and its sub-page chosen but not yet filled, so the test
  // can change `settings` before calling Show.
  BayesPageTest() {
    dialog.Build(page);
    dialog.form().ChoosePage(kPageBayes);
  }
  void Show() { dialog.Fill(page, settings); }
  std::string Text(const char* edit) { return dialog.At(edit).text; }

  // Declared first, so it is constructed before the dialog and the page and destroyed after them.
  PluginEnvironment env;
  DialogStandIn dialog;
  BayesPage page;
  Settings settings;
};

// Each mode is filled with a threshold of 0.7. The test checks the radio index and whether the two
// fields of "PG" are enabled. "XX" selects no item (-1) but leaves those fields enabled, and Store
// writes it back unchanged.
TEST_F(BayesPageTest, ShowSelectsTheMethodAndKeepsTheThresholdWhileFilling) {
  struct Case {
    std::string mode;
    int item;
    bool pgFieldsEnabled;
  };
  for (const Case& c : {Case{"PG", 0, true}, Case{"GR", 1, false}, Case{"GF", 2, false}, Case{"XX", -1, true}}) {
    SCOPED_TRACE(c.mode);
    settings.bayes.mode = c.mode;
    settings.bayes.judge = 0.7;  // the method's handler would put 0.9 or 0.5 here
    settings.bayes.noJpMail = "True";
    Show();
    EXPECT_EQ(dialog.At("RadioGroup2").itemIndex, c.item);
    EXPECT_EQ(dialog.At("LabeledEdit4").enabled, c.pgFieldsEnabled);
    EXPECT_EQ(dialog.At("LabeledEdit6").enabled, c.pgFieldsEnabled);
    EXPECT_EQ(Text("LabeledEdit2"), "0.7");
    EXPECT_TRUE(dialog.At("NoJPMail").checked);
    // Storing into a fresh Settings shows that the values read back come from the page's controls
    // and not from `settings`.
    Settings stored;
    page.Store(stored);
    EXPECT_EQ(stored.bayes.mode, c.mode);  // an unknown spelling is kept as read
    EXPECT_EQ(stored.bayes.judge, 0.7);
    EXPECT_EQ(stored.bayes.noJpMail, "True");
  }
  // Four fills, and no message box was raised by any of them.
  EXPECT_TRUE(env.ui.boxes.empty());
}

// After Show with default settings, index 1 puts 0.5 into the threshold edit and disables the "PG"
// fields. Index 0 puts 0.9 back and enables them again.
TEST_F(BayesPageTest, ChoosingAMethodPutsItsThresholdAndTheSaveTakesIt) {
  Show();
  auto& form = dialog.form();
  // The form driver returns an empty string when the action went through; a non-empty text reports
  // why it did not, as typing into the disabled edit below shows.
  ASSERT_EQ(form.Choose("RadioGroup2", 1), "");
  EXPECT_EQ(Text("LabeledEdit2"), "0.5");
  EXPECT_FALSE(dialog.At("LabeledEdit4").enabled);
  EXPECT_NE(form.Type("LabeledEdit6", "18"), "");  // disabled for Gary Robinson
  Settings stored;
  // Store runs after the choice, so it saves the threshold the handler put in, not the one that
  // was filled.
  page.Store(stored);
  EXPECT_EQ(stored.bayes.mode, "GR");
  EXPECT_EQ(stored.bayes.judge, 0.5);
  ASSERT_EQ(form.Choose("RadioGroup2", 0), "");
  EXPECT_EQ(Text("LabeledEdit2"), "0.9");
  EXPECT_TRUE(dialog.At("LabeledEdit6").enabled);
}

// The cases run one after another on a single filled page. Only the boxes and beeps are cleared
// between cases, so Store at the end reads the last value each edit kept: 0.4, 0.9, 15 and 400.
TEST_F(BayesPageTest, LeavingAnEditChecksItsValue) {
  struct Case {
    const char* edit;
    std::string typed, shown;
    std::vector<std::string> boxes;
    bool beep;
  };
  // 0.41 falls back to 0.4, while 0.3 is replaced by 0.9 rather than the 0.5 its message names. 25
  // becomes 20, and only the text that is no number beeps.
  const Case cases[] = {
      {"LabeledEdit5", "0.4", "0.4", {}, false},
      {"LabeledEdit5", "0.41", "0.4", {"少なくとも0.4以下の数値を設定してください。"}, false},
      {"LabeledEdit2", "0.3", "0.9", {"少なくとも0.5以上の数値を設定してください。"}, false},
      {"LabeledEdit6", "25", "20", {"20以下の数値を設定してください。"}, false},
      {"LabeledEdit6", "abc", "15", {"「abc」は数値ではありません。"}, true},
      {"LabeledEdit3", "400", "400", {}, false},
  };
  Show();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.edit) + " " + c.typed);
    env.ui.boxes.clear();
    env.ui.beeps.clear();
    ASSERT_EQ(dialog.form().Type(c.edit, c.typed), "");
    EXPECT_EQ(Text(c.edit), c.shown);
    EXPECT_EQ(BoxTexts(env.ui), c.boxes);
    EXPECT_EQ(!env.ui.beeps.empty(), c.beep);
  }
  Settings stored;
  page.Store(stored);
  // Compared at float precision, within a few units in the last place, instead of exactly as the
  // other stored doubles are.
  EXPECT_FLOAT_EQ(static_cast<float>(stored.bayes.noneToken), 0.4f);
  EXPECT_EQ(stored.bayes.judge, 0.9);
  EXPECT_EQ(stored.bayes.cutOff, 15);
  EXPECT_EQ(stored.bayes.tokenMaxNum, 400);
}

// With mode "GF" and cutOff 17, Button22 sets 200 and 0.45 and leaves LabeledEdit6 alone. After
// choosing index 0, Button21 stores the values that are checked below.
TEST_F(BayesPageTest, PresetsFollowTheChosenMethod) {
  settings.bayes.mode = "GF";
  settings.bayes.cutOff = 17;
  Show();
  ASSERT_EQ(dialog.form().Click("Button22"), "");  // 強い
  EXPECT_EQ(Text("LabeledEdit3"), "200");
  EXPECT_EQ(Text("LabeledEdit2"), "0.45");
  EXPECT_EQ(Text("LabeledEdit6"), "17");  // Paul Graham's fields stay
  ASSERT_EQ(dialog.form().Choose("RadioGroup2", 0), "");
  ASSERT_EQ(dialog.form().Click("Button21"), "");  // 弱い
  Settings stored;
  page.Store(stored);
  EXPECT_EQ(stored.bayes.mode, "PG");
  EXPECT_EQ(stored.bayes.tokenMaxNum, 400);
  EXPECT_EQ(stored.bayes.tokenJudgeNum, 6);
  EXPECT_EQ(stored.bayes.judge, 0.93);
  EXPECT_EQ(stored.bayes.cutOff, 18);
  EXPECT_TRUE(env.ui.boxes.empty());  // presets are not checked
}

TEST_F(BayesPageTest, TheDatabaseTabShowsCountersProgressAndAsks) {
  auto& tab = page.database();
  Show();  // no database file was found at start-up: the counters read 0
  EXPECT_EQ(platform::Cp932ToUtf8(dialog.At("Label19").caption), "現在のSpamToken数: 0");
  EXPECT_EQ(platform::Cp932ToUtf8(dialog.At("Label18").caption), "現在のCleanメール学習数: 0");
  // Once the classifier holds labels, Show copies them into the captions as they are: the first
  // goes to Label17 and the last to Label20.
  Classifier().labels = {"spam mails", "spam tokens", "clean mails", "clean tokens"};
  Show();
  EXPECT_EQ(dialog.At("Label17").caption, "spam mails");
  EXPECT_EQ(dialog.At("Label20").caption, "clean tokens");

  tab.SetDatabaseButtonsEnabled(false);
  for (const char* b : {"Button13", "Button15", "Button16", "Button17", "Button18", "Button19", "Button27",
                        "Button28", "Button33", "Button34"})
    EXPECT_FALSE(dialog.At(b).enabled) << b;
  // A walk over a million entries redraws the window once per percent, not per entry.
  const int before = dialog.formHost.changes;
  // The bound of 102 redraws for a million SetProgress calls leaves room for one redraw per
  // percent step and two more.
  tab.ShowProgress(999999);
  EXPECT_TRUE(dialog.At("ProgressBar1").visible);
  for (int i = 0; i <= 999999; ++i) tab.SetProgress(i);
  EXPECT_EQ(dialog.At("ProgressBar1").position, 999999);
  EXPECT_LE(dialog.formHost.changes - before, 102);
  tab.HideProgress();
  EXPECT_FALSE(dialog.At("ProgressBar1").visible);

  // A No answer makes Ask return false. The box it showed carries the question icon and Yes/No
  // buttons.
  env.ui.answers = {platform::Answer::No};
  EXPECT_FALSE(tab.Ask("question", "title"));
  EXPECT_EQ(env.ui.boxes.back().icon, platform::Icon::Question);
  EXPECT_EQ(env.ui.boxes.back().buttons, platform::Buttons::YesNo);
}

// An MS-DOS date-time of a day at noon.
std::int32_t DosDate(int year, int month, int day) {
  return static_cast<std::int32_t>((static_cast<std::uint32_t>(year - 1980) << 25) | (month << 21) | (day << 16) |
                                   (12 << 11));
}

// The spam database gets 40 tokens dated January and 40 dated December. Button13 resizes it: the
// first click is answered No and leaves all 80 tokens, and the second click leaves 40. Button28
// asks for an export file, and Button15 empties the database.
TEST_F(BayesPageTest, TheDatabaseButtonsRunTheirOperationsWithTheTabAsTheirView) {
  auto& spam = Classifier().spamTokenDb;
  for (int i = 0; i < 40; ++i) spam.Add("old" + std::to_string(i), 1, DosDate(2026, 1, 10));
  for (int i = 0; i < 40; ++i) spam.Add("new" + std::to_string(i), 1, DosDate(2026, 12, 1));
  State().settings.spamMailCount = 8;
  // The page is filled from the process settings, so the mail count of 8 is part of what Show puts
  // into the page.
  settings = State().settings;
  Show();
  auto& form = dialog.form();
  ASSERT_EQ(form.ChoosePage("BayesDatabaseTab"), "");

  env.ui.answers = {platform::Answer::No};
  ASSERT_EQ(form.Click("Button13"), "");
  EXPECT_EQ(spam.GetCount(), 80);
  ASSERT_EQ(BoxTexts(env.ui).size(), 1u);
  EXPECT_EQ(platform::Cp932ToUtf8(env.ui.boxes[0].caption), "Spamデータベースのリサイズ");

  // What the window shows at each redraw while the entries are walked.
  std::vector<std::vector<bool>> seen;
  // Records the enabled state of Button13 and Button34 at each redraw while the progress bar is
  // visible. The first record being both false shows the buttons are disabled before the walk
  // starts.
  dialog.formHost.onChanged = [&seen](platform::forms::Form& f) {
    if (f.At("ProgressBar1").visible) seen.push_back({f.At("Button13").enabled, f.At("Button34").enabled});
  };
  env.ui.boxes.clear();
  ASSERT_EQ(form.Click("Button13"), "");
  EXPECT_EQ(spam.GetCount(), 40);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front(), (std::vector<bool>{false, false}));
  EXPECT_FALSE(dialog.At("ProgressBar1").visible);
  EXPECT_TRUE(dialog.At("Button13").enabled);
  EXPECT_EQ(BoxTexts(env.ui).back(), "Spamデータベースのサイズを縮小しました。");
  // The caption reads 39 while the database holds 40 entries.
  EXPECT_EQ(platform::Cp932ToUtf8(dialog.At("Label19").caption), "現在のSpamToken数: 39");

  ASSERT_EQ(form.Click("Button28"), "");  // export: the save dialog, cancelled
  ASSERT_EQ(dialog.formHost.saveRequests.size(), 1u);
  EXPECT_EQ(platform::Cp932ToUtf8(dialog.formHost.saveRequests[0].title), "Spamデータベースのエクスポート");
  EXPECT_EQ(dialog.formHost.saveRequests[0].defaultExt, ".std");

  ASSERT_EQ(form.Click("Button15"), "");  // initialise
  EXPECT_EQ(spam.GetCount(), 0);
  EXPECT_EQ(platform::Cp932ToUtf8(dialog.At("Label17").caption), "現在のSpamメール学習数: 0");
  EXPECT_EQ(BoxTexts(env.ui).back(), "Spamデータベースを初期化しました。");
}

}  // namespace
}  // namespace sparrel::test
