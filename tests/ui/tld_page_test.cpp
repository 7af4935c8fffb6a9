#include "plugin/ui/settings/tld_page.hpp"

#include <gtest/gtest.h>

#include "plugin/filter/filter_lists.hpp"
#include "tests/ui/pages_fixture.hpp"

namespace sparrel::test {
namespace {

TEST(TldPage, BoxesShowTheTicksAndReachTheListOnlyAtApply) {
  PluginEnvironment env;
  DialogStandIn dialog;
  TldPage page;
  dialog.Build(page);
  Settings settings;
  // The dialog is built before the start-up reads the entries: no boxes yet.
  dialog.Fill(page, settings);
  EXPECT_TRUE(dialog.At("TldList").children().empty());

  RejectedTldList& tlds = FilterLists().rejectedTldList;
  tlds.LoadEntries(".ac  -  Ascension Island\r\n.cn  -  China\r\n.com -  Commercial\r\n");
  tlds.SetTicked(1, true);
  dialog.Fill(page, settings);
  ASSERT_EQ(dialog.At("TldList").children().size(), 3u);
  EXPECT_EQ(dialog.At("Tld1").caption, ".cn  -  China");
  EXPECT_TRUE(dialog.At("Tld1").checked);
  EXPECT_FALSE(dialog.At("Tld2").checked);

  auto& form = dialog.form();
  ASSERT_EQ(form.ChoosePage(kPageTld), "");
  ASSERT_EQ(form.Click("TldSelectAll"), "");
  ASSERT_EQ(form.Click("Tld0"), "");
  EXPECT_FALSE(tlds.Ticked(2));  // not before Apply
  page.Store(settings);
  EXPECT_FALSE(tlds.Ticked(0));
  EXPECT_TRUE(tlds.Ticked(1));
  EXPECT_TRUE(tlds.Ticked(2));

  ASSERT_EQ(form.Click("TldClearAll"), "");
  dialog.Fill(page, settings);  // the next show: what Apply left, not what was cancelled
  EXPECT_TRUE(dialog.At("Tld2").checked);
  EXPECT_EQ(dialog.At("TldList").children().size(), 3u);
}

}  // namespace
}  // namespace sparrel::test
