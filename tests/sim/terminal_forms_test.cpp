// kestrix-sim's terminal desktop: a small form model driven through the
// answer queue that message boxes, forms and dialogs share.
#include <gtest/gtest.h>

#include <sstream>

#include "kestrix-sim/terminal_forms.hpp"
#include "kestrix-sim/terminal_ui.hpp"
#include "platform/files.hpp"
#include "platform/text_codec.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/text_in_order.hpp"

namespace {

using namespace kestrix;
using namespace platform::forms;
using sparrel::test::InOrder;
using sparrel::test::TempDir;

std::string Sjis(const char* utf8) { return platform::Utf8ToCp932(utf8); }

// The desktop of one run: one queue, the boxes and the forms on one screen.
struct Desktop {
  explicit Desktop(std::deque<std::string> lines, std::istream* terminal = nullptr) : queue(std::move(lines), terminal) {}
  std::ostringstream screen, out;
  AnswerQueue queue;
  TerminalUi ui{"", queue, false, false, screen};
  TerminalForms forms{queue, ui, screen, out};
};

// A dialog with two pages; 適用 asks a question, キャンセル (and Esc, and the close box) hides it.
struct Dialog {
  explicit Dialog(Desktop& desktop) {
    pages.itemIndex = 0;
    mailOpe.items = {Sjis("ごみ箱行き"), Sjis("フォルダを選択")};
    mailOpe.itemIndex = 0;
    interval.items = {"2", "3", "5"};
    interval.itemIndex = 0;
    pass.masked = true;
    pass.text = "secret";
    hiddenBox.visible = false;
    hiddenPage.visible = false;
    disabledBox.enabled = false;
    grid.grid.rows = {{"", "Address"}, {"1", "a@example.com"}, {"2", "b@example.com"}};
    grid.grid.fixedRows = grid.grid.fixedCols = 1;
    grid.onDoubleClick = [this] { doubled = grid.grid.row; };
    apply.onClick = [this, &desktop] {
      answers.push_back(desktop.ui.ShowMessageBox(Sjis("保存しますか?"), "Sparrel", platform::Icon::Question,
                                                  platform::Buttons::YesNo));
    };
    cancel.onClick = [this] { form.visible = false; };
    form.onCloseQuery = [this] { form.visible = false; };
    form.cancelButton = "Cancel";
    form.visible = true;
  }
  Form form{"Dlg", Sjis("設定の画面"), 400, 300};
  Control& pages = form.root().Add(Kind::PageControl, "Pages");
  Control& general = pages.Add(Kind::Page, "PageA", Sjis("一般"));
  Control& detail = pages.Add(Kind::Page, "PageB", Sjis("詳細"));
  Control& hiddenPage = pages.Add(Kind::Page, "PageC", Sjis("隠し"));
  Control& unCon = general.Add(Kind::CheckBox, "UnCon", Sjis("件名に「未承諾広告」がある"));
  Control& mailOpe = general.Add(Kind::RadioGroup, "MailOpe", Sjis("Spam該当メールの処置"));
  Control& interval = general.Add(Kind::ComboList, "GettingTime", Sjis("更新する間隔"));
  Control& port = general.Add(Kind::Edit, "Port", Sjis("ポート:"));
  Control& pass = general.Add(Kind::Edit, "Pass", Sjis("パスワード:"));
  Control& hiddenBox = general.Add(Kind::CheckBox, "Hidden", "never shown");
  Control& disabledBox = general.Add(Kind::CheckBox, "Off", "greyed");
  Control& grid = detail.Add(Kind::StringGrid, "Grid");
  Control& apply = form.root().Add(Kind::Button, "Apply", Sjis("適用"));
  Control& cancel = form.root().Add(Kind::Button, "Cancel", Sjis("キャンセル"));
  std::vector<platform::Answer> answers;
  int doubled = -1;
};

TEST(TerminalForms, ShowsTheShowingControlsWithTheirState) {
  Desktop d({});
  Dialog w(d);
  w.unCon.checked = true;
  std::string all;
  for (const auto& line : TerminalForms::Lines(w.form)) all += line + "\n";
  EXPECT_TRUE(InOrder(all, {"[form Dlg] 設定の画面\n", "tabs Pages: [一般 <PageA>] | 詳細 <PageB>\n",
                            "page PageA: 一般\n", "[x] UnCon: 件名に「未承諾広告」がある\n",
                            "radio MailOpe: Spam該当メールの処置\n", "(\u2022) 0 ごみ箱行き\n", "( ) 1 フォルダを選択\n",
                            "list GettingTime: 更新する間隔 = 2 [0]  (0 2 | 1 3 | 2 5)\n",
                            "edit Pass: パスワード: \"●●●●●●\"\n", "[ ] Off: greyed (disabled)\n",
                            "button Apply: 適用\n", "button Cancel: キャンセル\n"}));
  EXPECT_EQ(all.find("never shown"), std::string::npos);  // a hidden control
  EXPECT_EQ(all.find("隠し"), std::string::npos);         // a hidden page's tab
  EXPECT_EQ(all.find("Grid"), std::string::npos);         // on a page that is not active
  EXPECT_EQ(all.find("secret"), std::string::npos);
}

TEST(TerminalForms, ALongListNamesItsItemsWhenAsked) {
  Desktop d({"show GettingTime", "show Port", "done"});
  Dialog w(d);
  for (int i = 0; i < 10; ++i) w.interval.items.push_back(std::to_string(i + 10));
  d.forms.Show(w.form);
  EXPECT_TRUE(InOrder(d.screen.str(), {"list GettingTime: 更新する間隔 = 2 [0]  (13 items: show GettingTime lists them)",
                                       "Dlg> show GettingTime\n0 2\n1 3\n2 5\n3 10\n", "12 19\n",
                                       "refused: no list named Port"}));
}

TEST(TerminalForms, QueuedActionsApplyInOrderUntilTheFormIsHidden) {
  Desktop d({"check UnCon", "choose MailOpe 1", "choose GettingTime 2", "type Port 80 80 ", "page PageB",
             "double Grid 2 1", "page 一般", "click キャンセル", "check UnCon"});
  Dialog w(d);
  d.forms.Show(w.form);
  EXPECT_TRUE(w.unCon.checked);
  EXPECT_EQ(w.mailOpe.itemIndex, 1);
  EXPECT_EQ(w.interval.itemIndex, 2);
  EXPECT_EQ(w.port.text, "80 80");  // the rest of the line, trimmed
  EXPECT_EQ(w.doubled, 2);
  EXPECT_EQ(w.pages.itemIndex, 0);  // chosen by its caption
  EXPECT_FALSE(w.form.visible);
  EXPECT_EQ(d.queue.Next(), "check UnCon");  // what follows the hiding is left for the next asker
  EXPECT_EQ(d.queue.misfits(), 0);
  // Each action's effect is printed.
  EXPECT_TRUE(InOrder(d.screen.str(), {"Dlg> check UnCon\n", "* ", "[x] UnCon", "Dlg> page PageB\n",
                                       "* ", "tabs Pages: 一般 <PageA> | [詳細 <PageB>]", "[form Dlg] hidden"}));
}

TEST(TerminalForms, RefusedActionsAreReportedAndCountedAndTheRunGoesOn) {
  Desktop d({"click Missing", "type UnCon x", "choose MailOpe 7", "choose MailOpe one", "select Grid 1 1",
             "check Off", "frobnicate", "check", "check UnCon", "done"});
  Dialog w(d);
  d.forms.Show(w.form);
  EXPECT_EQ(d.queue.misfits(), 8);
  EXPECT_TRUE(w.unCon.checked);   // the action after the refusals
  EXPECT_TRUE(w.form.visible);    // done leaves the form shown
  EXPECT_FALSE(w.disabledBox.checked);
  EXPECT_TRUE(InOrder(d.screen.str(), {"refused: no control named Missing", "refused: UnCon is a check",
                                       "refused: MailOpe has no item 7", "is no number", "refused: Grid is not shown",
                                       "refused: Off is disabled", "unknown action 'frobnicate'", "usage: check NAME",
                                       "left shown"}));
}

TEST(TerminalForms, BoxesAndFormActionsTakeTurnsFromOneQueue) {
  Desktop d({"click Apply", "no", "click 適用", "yes", "click Apply", "check UnCon", "escape"});
  Dialog w(d);
  d.forms.Show(w.form);
  ASSERT_EQ(w.answers.size(), 3u);
  EXPECT_EQ(w.answers[0], platform::Answer::No);
  EXPECT_EQ(w.answers[1], platform::Answer::Yes);
  // A form action where a box asks fits no button: the box takes its default, and the run fails.
  EXPECT_EQ(w.answers[2], platform::Answer::Yes);
  EXPECT_FALSE(w.unCon.checked);
  EXPECT_EQ(d.queue.misfits(), 1);
  EXPECT_FALSE(w.form.visible);  // Esc pressed キャンセル
  EXPECT_TRUE(InOrder(d.screen.str(), {"[box Sparrel] (?) 保存しますか? [Yes/No] -> No", "-> Yes",
                                       "fits no button", "[form Dlg] hidden"}));
}

TEST(TerminalForms, WithoutAnswersTheFormStaysShownAndTheTerminalIsAskedWhenThereIsOne) {
  {
    Desktop d({});
    Dialog w(d);
    d.forms.Show(w.form);
    EXPECT_TRUE(w.form.visible);
    EXPECT_NE(d.screen.str().find("stays shown"), std::string::npos);
  }
  // The queue first, then the terminal; refusals typed there are told, not counted.
  std::istringstream typed("help\n\nclick Nothing\ncheck UnCon\nclose\nclick Apply\n");
  Desktop d({"choose MailOpe 1"}, &typed);
  Dialog w(d);
  d.forms.Show(w.form);
  EXPECT_EQ(w.mailOpe.itemIndex, 1);
  EXPECT_TRUE(w.unCon.checked);
  EXPECT_FALSE(w.form.visible);  // closed by the system
  EXPECT_EQ(d.queue.misfits(), 0);
  EXPECT_TRUE(InOrder(d.screen.str(), {"choose NAME INDEX", "refused: no control named Nothing"}));
  std::string rest;
  std::getline(typed, rest);
  EXPECT_EQ(rest, "click Apply");
}

class Dialogs : public ::testing::Test {
 protected:
  Dialogs() {
    for (const char* folder : {"Main.mb/!!!!Inbox/Spam", "Main.mb/!!!!Inbox/!Trash", "Main.mb/Other"}) {
      platform::CreateFolders(dir / folder);
    }
  }
  FolderBrowse Browse(std::string root) {
    FolderBrowse request{Sjis("振り分け先フォルダ"), std::move(root), {}};
    request.check = [](const std::string& folder) {
      return folder.find("!Trash") != std::string::npos ? Sjis("そのフォルダは選択できません。") : std::string();
    };
    return request;
  }
  TempDir dir{"terminal-dialogs"};
};

TEST_F(Dialogs, TheFolderBrowserTakesAFolderUnderItsRoot) {
  const std::string root = dir / "Main.mb/!!!!Inbox";
  Desktop d({"folder !Trash", "folder ../Other", "folder Missing", "folder Spam",  // one browse
             "folder " + root + "/Spam/",                                            // an absolute path
             "folder .", "cancel", "click Apply"});
  const FolderChoice chosen = d.forms.BrowseFolder(Browse(root));
  EXPECT_EQ(chosen.outcome, FolderChoice::Outcome::Chosen);
  EXPECT_EQ(chosen.folder, root + "/Spam");
  EXPECT_EQ(d.queue.misfits(), 2);  // outside the root, missing; the check's refusal is the plug-in's
  EXPECT_TRUE(InOrder(d.screen.str(), {"[folder browser] 振り分け先フォルダ", "[status] そのフォルダは選択できません。",
                                       "[beep]", "is not under", "no folder", "-> " + root + "/Spam"}));
  EXPECT_EQ(d.forms.BrowseFolder(Browse(root)).folder, root + "/Spam");
  EXPECT_EQ(d.forms.BrowseFolder(Browse(root)).folder, root);  // the root itself, as given
  EXPECT_EQ(d.forms.BrowseFolder(Browse(root)).outcome, FolderChoice::Outcome::Cancelled);
  EXPECT_EQ(d.forms.BrowseFolder(Browse(root)).outcome, FolderChoice::Outcome::Cancelled);  // a form action
  EXPECT_EQ(d.queue.misfits(), 3);
  EXPECT_EQ(d.forms.BrowseFolder(Browse(root)).outcome, FolderChoice::Outcome::Cancelled);  // no answer
}

TEST_F(Dialogs, AFolderUnderAMailFolderIdIsNamedInItsStyle) {
  // The plug-in roots the browser at the data folder plus a folder ID with backslashes.
  const std::string root = dir / "Main.mb\\!!!!Inbox\\";
  Desktop d({"folder Spam"});
  const FolderChoice chosen = d.forms.BrowseFolder(Browse(root));
  EXPECT_EQ(chosen.folder, root + "Spam");
}

TEST_F(Dialogs, FileDialogsTakeAPathAndASaveAsksBeforeItOverwrites) {
  ASSERT_TRUE(platform::WriteFileAtomic(dir / "old.std", "x"));
  const TempDir elsewhere("terminal-dialogs-elsewhere");
  Desktop d({"file in.std", "file " + elsewhere / "in.std", "cancel",  // open
             "file new", "file old", "no", "file old.std", "yes",  // save
             "yes"});
  FileChoice request{Sjis("Spamデータベースのエクスポート"), Sjis("Spamエクスポートデータ|*.std"), ".std",
                     dir.path(), true};
  EXPECT_EQ(d.forms.OpenFile(request), dir / "in.std");  // a bare name is in the dialog's folder
  EXPECT_EQ(d.forms.OpenFile(request), elsewhere / "in.std");  // an absolute path, as it is
  EXPECT_EQ(d.forms.OpenFile(request), std::nullopt);
  EXPECT_EQ(d.forms.SaveFile(request), dir / "new.std");  // the default extension
  EXPECT_EQ(d.forms.SaveFile(request), dir / "old.std");  // after No, the next answer
  EXPECT_TRUE(InOrder(d.screen.str(), {"[save file] Spamデータベースのエクスポート (Spamエクスポートデータ|*.std",
                                       "old.std は既に存在します。", "-> No", "old.std は既に存在します。",
                                       "-> Yes"}));
  request.confirmOverwrite = false;
  EXPECT_EQ(d.forms.SaveFile(request), std::nullopt);  // "yes" is no file answer
  EXPECT_EQ(d.queue.misfits(), 1);
  EXPECT_EQ(d.forms.SaveFile(request), std::nullopt);  // no answer
}

TEST_F(Dialogs, PicturesOfEveryPageWhoseTabShows) {
  Desktop d({});
  Dialog w(d);
  d.forms.SetPicturesFolder(dir.path());
  d.forms.Show(w.form);
  EXPECT_EQ(w.pages.itemIndex, 0);
  const auto a = platform::ReadFile(dir / "Dlg-PageA.png"), b = platform::ReadFile(dir / "Dlg-PageB.png");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->substr(1, 3), "PNG");
  EXPECT_NE(*a, *b);
  EXPECT_FALSE(platform::FileExists(dir / "Dlg-PageC.png"));
  EXPECT_EQ(d.out.str(), "picture\t" + dir / "Dlg-PageA.png\n" + "picture\t" + dir / "Dlg-PageB.png\n");
  EXPECT_EQ(d.forms.picturesWritten(), 2);

  // A form without pages is drawn as a whole; a folder that cannot be written is told and counted.
  Form plain("Plain", "", 100, 50);
  plain.visible = true;
  d.forms.Show(plain);
  EXPECT_TRUE(platform::FileExists(dir / "Plain.png"));
  d.forms.SetPicturesFolder(dir / "missing/folder");
  d.forms.Show(plain);
  EXPECT_EQ(d.forms.pictureFailures(), 1);
}

}  // namespace
