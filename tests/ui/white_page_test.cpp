/*
 * Tests the white-list page of the settings dialog: manual additions to the mail and IP lists,
 * removal of a selected row after a confirmation box, and import from address book files. The
 * fixture starts each test from lists that were read with no file and are hidden, so the grids
 * show only after a first entry. Refusals come back as non-empty strings from the form helpers and
 * as message-box texts recorded in env.ui.
 */
#include "plugin/ui/settings/white_page.hpp"

#include <gtest/gtest.h>

#include "plugin/filter/filter_lists.hpp"
#include "tests/ui/pages_fixture.hpp"

namespace sparrel::test {
namespace {

using Row = std::vector<std::string>;

class WhitePageTest : public ::testing::Test {
 protected:
  // The lists are prepared before Build and Fill so the page shows them as read but hidden.
  WhitePageTest() {
    // As after a start that found no list files.
    for (auto kind : {WhiteListKind::Mail, WhiteListKind::Ip}) {
      FilterLists().WhiteListOf(kind).fileState = WhiteList::FileState::Read;
      FilterLists().WhiteListOf(kind).visible = false;
    }
    dialog.Build(page);
    dialog.Fill(page, Settings{});
    dialog.form().ChoosePage("WhiteMailTab");
  }
  const platform::forms::GridCells& Grid(const char* name) { return dialog.At(name).grid; }
  // Clicks only when typing was accepted; a refused Type is returned as is and the button is never
  // pressed.
  std::string Add(const char* field, const char* button, const std::string& text) {
    const auto refused = dialog.form().Type(field, text);
    return refused.empty() ? dialog.form().Click(button) : refused;
  }

  PluginEnvironment env;
  DialogStandIn dialog;
  WhitePage page;
};

TEST_F(WhitePageTest, ManualAddsAppearInTheGridAndARefusalKeepsTheField) {
  EXPECT_FALSE(dialog.At("MailWhiteGrid").visible);  // no list file
  // Two characters are too short: the click goes through but a message box refuses the entry, and
  // the field and the hidden grid stay as they were.
  ASSERT_EQ(Add("MailWhiteAddress", "MailWhiteAdd", "ab"), "");
  EXPECT_EQ(BoxTexts(env.ui).back(), "少なくとも３文字以上のメールアドレス（一部）を入力してください。");
  EXPECT_EQ(dialog.At("MailWhiteAddress").text, "ab");
  EXPECT_FALSE(dialog.At("MailWhiteGrid").visible);

  ASSERT_EQ(Add("MailWhiteAddress", "MailWhiteAdd", "friend.example"), "");
  EXPECT_EQ(dialog.At("MailWhiteAddress").text, "");
  EXPECT_TRUE(dialog.At("MailWhiteGrid").visible);
  // Row 0 is the header row, so one entry gives two rows.
  ASSERT_EQ(Grid("MailWhiteGrid").Rows(), 2);
  EXPECT_EQ(Grid("MailWhiteGrid").rows[0][1], Sj("メールアドレス"));
  EXPECT_EQ(Grid("MailWhiteGrid").rows[1], (Row{"1", "friend.example", Sj("マニュアル追加")}));
  EXPECT_NE(env.PluginFile("Sparrel.whi").find("friend.example"), std::string::npos);

  ASSERT_EQ(dialog.form().ChoosePage("WhiteIpTab"), "");
  ASSERT_EQ(Add("IpWhiteAddress", "IpWhiteAdd", "192.0.2.7"), "");
  EXPECT_TRUE(dialog.At("IpWhiteGrid").visible);
  EXPECT_EQ(Grid("IpWhiteGrid").rows.back().at(1), "192.0.2.7");
  EXPECT_EQ(Grid("IpWhiteGrid").rows[0][1], Sj("IPアドレス"));
}

TEST_F(WhitePageTest, RemovalAsksForTheSelectedDataRow) {
  for (const char* address : {"alpha.example", "beta.example"})
    ASSERT_EQ(Add("MailWhiteAddress", "MailWhiteAdd", address), "");
  auto& form = dialog.form();
  // A non-empty result: double-clicking the header row is refused.
  EXPECT_NE(form.DoubleClick("MailWhiteGrid", 0, 1), "");  // the header row is fixed
  ASSERT_EQ(form.SelectCell("MailWhiteGrid", 1, 1), "");
  env.ui.answers = {platform::Answer::No};
  ASSERT_EQ(form.Click("MailWhiteRemove"), "");
  // Answering No leaves both entries and the header in place.
  EXPECT_EQ(Grid("MailWhiteGrid").Rows(), 3);
  env.ui.answers = {platform::Answer::Yes};
  ASSERT_EQ(form.DoubleClick("MailWhiteGrid", 1, 2), "");
  ASSERT_EQ(Grid("MailWhiteGrid").Rows(), 2);
  // The remaining row is renumbered from 1.
  EXPECT_EQ(Grid("MailWhiteGrid").rows[1], (Row{"1", "beta.example", Sj("マニュアル追加")}));
  EXPECT_EQ(env.PluginFile("Sparrel.whi").find("alpha"), std::string::npos);
  EXPECT_EQ(BoxTexts(env.ui).back(), "「alpha.example」をホワイトリストから削除します。\r\n\r\nよろしいですか？");
}

TEST_F(WhitePageTest, TheAddressBooksAreReadWithTheDialogButtonsHiddenAndAllComesBack) {
  platform::CreateFolders(env.DataFolder() + "AddrBook/sub");
  ASSERT_TRUE(platform::WriteFileAtomic(env.DataFolder() + "AddrBook/a.bab", "EMAIL;PREF:one@example.org\r\n"));
  // The second book sits in a subfolder, so the read reaches nested folders as well.
  ASSERT_TRUE(platform::WriteFileAtomic(env.DataFolder() + "AddrBook/sub/b.bab", "EMAIL;PREF:two@example.org\r\n"));
  // What the user could reach at each redraw while the books are read.
  std::vector<std::vector<bool>> seen;
  dialog.formHost.onChanged = [&seen](platform::forms::Form& form) {
    seen.push_back({form.At("OkButton").visible, form.At("HelpButton").visible, form.At("AddressBookAdd").enabled,
                    form.At("MailWhiteSort").enabled, form.At("AddressBookProgress").visible});
  };
  ASSERT_EQ(dialog.form().Click("AddressBookAdd"), "");
  // Both redraws during the read hide OK and Help, disable the add and sort controls and show the
  // progress bar.
  EXPECT_EQ(seen, (std::vector<std::vector<bool>>(2, {false, false, false, false, true})));
  EXPECT_TRUE(dialog.At("CancelButton").visible);
  EXPECT_TRUE(dialog.At("AddressBookAdd").enabled);
  EXPECT_FALSE(dialog.At("AddressBookProgress").visible);
  ASSERT_EQ(Grid("MailWhiteGrid").Rows(), 3);
  EXPECT_EQ(Grid("MailWhiteGrid").rows[1][1], "one@example.org");
  EXPECT_TRUE(dialog.At("MailWhiteGrid").visible);
}

}  // namespace
}  // namespace sparrel::test
