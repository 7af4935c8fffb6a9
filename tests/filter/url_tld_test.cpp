/*
 * Tests taking link hosts out of text, the URL block list file, the built-in TLD resource with its
 * ticks file, and the command that saves the hosts of selected mails. Each test gets its own
 * plug-in folder and log from TempPluginFolder. The command fixture also binds a recording UI.
 * Tick saving is checked across a simulated next start: the lists are read again from Sparrel.tld.
 */
#include <gtest/gtest.h>

#include "platform/profile.hpp"
#include "platform/services.hpp"  // before the fakes, which need its interfaces
#include "platform/fake/recording_ui.hpp"
#include "plugin/core/block_list_lock.hpp"
#include "plugin/filter/filter_lists.hpp"
#include "plugin/filter/header_analysis.hpp"
#include "plugin/filter/url_extract_command.hpp"
#include "sparrel/messages.hpp"
#include "test_support.hpp"

namespace {

using namespace sparrel;
using filter_test::Sj;
using filter_test::TempPluginFolder;
using Strings = std::vector<std::string>;

TEST(ExtractUrls, TakesTheHostOfTheFirstPlainLinkOfEachLine) {
  const std::string text =
      "see http://WWW.Example.COM/path/page.html?q=1&r=2 now\r\n"
      "<a href=\"http://attr.example.net/x\">click here</a>\n"
      "http://first.example.org/ and http://second.example.org/\r"
      "http://short/ http://a.b/ http://user@mail.example.jp/\n"
      "HTTP://UPPER.EXAMPLE.COM/ https://secure.example.com/\n"
      "http://port.example.jp:8080/x\n"
      "http://mb.example.jp" + Sj("です") + "/\n"
      "http://www.example.com/again\n"
      "http://q.example.jp?x=1\n";
  EXPECT_EQ(ExtractUrls(text), (Strings{"attr.example.net", "first.example.org", "mb.example.jp",
                                        "port.example.jp:8080", "q.example.jp", "www.example.com"}));
}

// SourceCount is the number of input lines, here three CRLF-ended ones.
TEST(ExtractUrls, LogsTheLineCountAndEveryHostFound) {
  TempPluginFolder folder;
  ExtractUrls("a\r\nhttp://x.y/\r\nhttp://host.example.jp/\r\n");
  const std::string log = folder.Log();
  EXPECT_NE(log.find(" [URL Extract]SourceCount 3\r\n"), std::string::npos);
  EXPECT_NE(log.find(" [URL Extract]FindURL x.y\r\n"), std::string::npos);  // logged, then dropped as too short
  EXPECT_NE(log.find(" [URL Extract]FindURL host.example.jp\r\n"), std::string::npos);
}

// With no Sparrel.ulb, loading leaves the list empty and logs no Found line.
TEST(UrlBlockList, LoadsAtStartAndMatchesWholeLinesIgnoringCase) {
  TempPluginFolder folder;
  LoadUrlBlockList();
  LogUrlBlockListFound();
  EXPECT_TRUE(FilterLists().urlBlockList.Empty());
  EXPECT_EQ(folder.Log().find("Found URLBList!"), std::string::npos);

  // The file mixes case, keeps a trailing blank on one line, has an empty line, and ends without a
  // line break. The last line is still loaded, and matching ignores case but needs the whole line.
  folder.Write("Sparrel.ulb", "SPAM.Example.COM\r\nother.example.net \r\n\r\nlast.example.org");
  LoadUrlBlockList();
  LogUrlBlockListFound();
  EXPECT_TRUE(IsUrlBlocked("spam.example.com"));
  EXPECT_TRUE(IsUrlBlocked("last.example.org"));
  EXPECT_FALSE(IsUrlBlocked("other.example.net"));  // the listed line holds a trailing blank
  EXPECT_FALSE(IsUrlBlocked("example.com"));
  // FirstListed goes through the candidates in the order given. last.example.org wins even though
  // spam.example.com comes first in the file.
  EXPECT_EQ(FilterLists().urlBlockList.FirstListed({"a.example.jp", "last.example.org", "spam.example.com"}),
            "last.example.org");
  EXPECT_NE(folder.Log().find(" [Start]Found URLBList! in " + folder.File("Sparrel.ulb") + "\r\n"), std::string::npos);
}

// The resource has 263 entries, and a key is the text before the spacing. Keys rise strictly
// through the first 247 entries. The remaining entries, from .nato to .museum, are not ordered.
TEST(TldResource, HoldsEveryDomainInOrderWithItsSpacing) {
  RejectedTldList tld;
  tld.LoadEntries(msg::kTLD);
  ASSERT_EQ(tld.Size(), 263u);
  const auto& e = tld.Entries();
  EXPECT_EQ(e.front(), ".ac  -  Ascension Island");
  EXPECT_EQ(e[113], ".jp  -  Japan");
  EXPECT_EQ(e[227], ".uk  -  United Kingdom");
  EXPECT_EQ(e[253], ".nato - North Atlantic Treaty Organization");
  EXPECT_EQ(e[254], ".com -  Commercial");
  EXPECT_EQ(RejectedTldList::KeyOf(e.back()), ".museum");
  // The two-spaces form and the one-space-before-dash form exclude each other, and 247 + 16 = 263,
  // so every entry has one of them. The " -  " form is a subset of the one-space form.
  int countryStyle = 0, genericStyle = 0, commercialStyle = 0;
  for (std::size_t i = 0; i < e.size(); ++i) {
    const std::string key = RejectedTldList::KeyOf(e[i]);
    countryStyle += e[i].starts_with(key + "  -  ");
    genericStyle += e[i].starts_with(key + " - ");
    commercialStyle += e[i].starts_with(key + " -  ");
    if (i > 0 && i < 247) {
      EXPECT_LT(RejectedTldList::KeyOf(e[i - 1]), key);
    }
  }
  EXPECT_EQ(countryStyle, 247);
  EXPECT_EQ(genericStyle, 16);  // ".com", ".net" and ".org" count here too
  EXPECT_EQ(commercialStyle, 3);
}

// FindRejected takes a top-level domain and gives back the full text of a ticked entry with
// exactly that key. A missing match tests false.
TEST(RejectedTld, TickedKeysCompareWithTheSenderDomainCaseSensitively) {
  RejectedTldList tld;
  tld.LoadEntries(msg::kTLD);
  const auto cn = std::find(tld.Entries().begin(), tld.Entries().end(), ".cn  -  China") - tld.Entries().begin();
  tld.SetTicked(static_cast<std::size_t>(cn), true);
  EXPECT_EQ(tld.FindRejected(TopLevelDomainOf(ExtractMailAddress("From: <spam@mail.example.com.cn>"))),
            ".cn  -  China");
  // ".CN" misses because keys compare with case, and ".com" misses because it is not ticked.
  EXPECT_FALSE(tld.FindRejected(TopLevelDomainOf("spam@example.com.CN")));
  EXPECT_FALSE(tld.FindRejected(".com"));
  tld.TickAll(false);
  EXPECT_FALSE(tld.FindRejected(".cn"));
}

// Each case gives the Count that ReadTicks returns and the ticks that result. Positions 0 through
// Count are read, cut at the list's end: Count=1 ticks 0 and 1 but not 2, Count=abc reads as 0 and
// ticks 0, and Count=-5 reads nothing. A value of -1 ticks, while True and 0 don't.
TEST(RejectedTld, TicksFileReadsOnlyPositionsItNamesWithinTheList) {
  RejectedTldList tld;
  tld.LoadEntries(".aa - A\n.bb - B\n.cc - C\n");
  struct Case {
    std::string file;
    long long count;
    std::vector<bool> ticks;
  };
  const Case cases[] = {
      {"[Tld]\r\nCount=1\r\n0=1\r\n1=1\r\n2=1\r\n", 1, {true, true, false}},
      {"[Tld]\r\nCount=99999999999\r\n2=1\r\n", 99999999999, {false, false, true}},
      {"[Tld]\r\nCount=-5\r\n0=1\r\n", -5, {false, false, false}},
      {"[Tld]\r\nCount=abc\r\n0=1\r\n", 0, {true, false, false}},
      {"[Tld]\r\nCount=2\r\n0=True\r\n1=-1\r\n2=0\r\n", 2, {false, true, false}},
      {"", 0, {false, false, false}},
  };
  for (const auto& c : cases) {
    // Clears the ticks before each case so that only that case's file sets them.
    tld.TickAll(false);
    EXPECT_EQ(tld.ReadTicks(platform::Profile::Parse(c.file)), c.count) << c.file;
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(tld.Ticked(i), c.ticks[i]) << c.file << " item " << i;
  }
}

// Starting with no ticks file logs the resource read but no TLD Count line.
TEST(RejectedTld, StartupReadsTheTicksThatApplyWrote) {
  TempPluginFolder folder;
  LoadRejectedTldList();
  EXPECT_NE(folder.Log().find(" [Start]RES 2 Read OK\r\n"), std::string::npos);
  EXPECT_EQ(folder.Log().find("TLD Count"), std::string::npos);  // no ticks file yet
  FilterLists().rejectedTldList.SetTicked(0, true);
  FilterLists().rejectedTldList.SetTicked(262, true);
  // Saving writes Count as 262, the last position of the 263 entries, and one key per position
  // holding 1 or 0. ReadTicks reads positions 0 through Count, which covers the whole list.
  ASSERT_TRUE(SaveRejectedTldTicks());
  const auto file = platform::Profile::Load(folder.File("Sparrel.tld"));
  EXPECT_EQ(file.Get("Tld", "Count", ""), "262");
  EXPECT_EQ(file.Get("Tld", "1", ""), "0");
  EXPECT_EQ(file.Get("Tld", "262", ""), "1");

  ProcessObject<FilterListSet> nextStart;  // the lists of the next start
  // With the list set in place, the ticks come back from Sparrel.tld: 0 and 262 set, 1 clear, and
  // the count logged.
  LoadRejectedTldList();
  EXPECT_TRUE(FilterLists().rejectedTldList.Ticked(0));
  EXPECT_FALSE(FilterLists().rejectedTldList.Ticked(1));
  EXPECT_TRUE(FilterLists().rejectedTldList.Ticked(262));
  EXPECT_NE(folder.Log().find(" [Start]TLD Count 262\r\n"), std::string::npos);
  FilterLists().rejectedTldList.TickAll(false);
  // The dialog reload restores from the file the ticks that were cleared in memory.
  ReloadTldTicksForDialog();
  EXPECT_TRUE(FilterLists().rejectedTldList.Ticked(262));
  EXPECT_NE(folder.Log().find(" [WindowShow]TLDLoaded\r\n"), std::string::npos);
}

class ExtractUrlsCommandTest : public ::testing::Test {
 protected:
  ExtractUrlsCommandTest() { platform::SetUi(&ui); }
  ~ExtractUrlsCommandTest() override { platform::SetUi(nullptr); }
  std::string LastBox() { return ui.boxes.empty() ? "" : platform::Cp932ToUtf8(ui.boxes.back().text); }

  TempPluginFolder folder;
  kestrix::HostDouble& host = folder.host;
  platform::RecordingUi ui;
};

// m3 is empty, and the decoder keeps the text after "ENCODED " and gives "" otherwise.
// b.example.com and B.EXAMPLE.COM therefore merge, and two hosts are saved in sorted order with
// CRLF endings.
TEST_F(ExtractUrlsCommandTest, SavesTheSortedHostsOfEverySelectedMail) {
  const std::string m3 = host.AddMail("");
  host.Select({host.AddMail("ENCODED http://b.example.com/x\r\nhttp://a.example.com/\r\n"),
               host.AddMail("ENCODED http://B.EXAMPLE.COM/y\r\n"), m3});
  const MailDecoder decode = [](const std::string& s) { return s.starts_with("ENCODED ") ? s.substr(8) : ""; };
  EXPECT_EQ(ExtractUrlsCommand(decode), 0);
  EXPECT_EQ(folder.Read("Sparrel.ult"), "a.example.com\r\nb.example.com\r\n");
  // One status text is shown per mail, counting position out of the selection size.
  EXPECT_EQ(host.StatusTexts(), (Strings{Sj("URL抽出中です...1/3"), Sj("URL抽出中です...2/3"), Sj("URL抽出中です...3/3")}));
  EXPECT_EQ(host.host().currentMail, m3);  // each mail was made current in turn
  EXPECT_EQ(LastBox(), "選択されたメール(3通)より2URLを抽出し\r\nプラグインフォルダに「Sparrel.ult」という名前で保存しました。");
}

// With no links, the command returns 1 and shows a box. A held lock under a test-only name then
// stops it before any work: there is no box, only a log line, and no Sparrel.ult is written.
TEST_F(ExtractUrlsCommandTest, NothingFoundOrBlockListBusyLeavesNoFile) {
  host.Select({host.AddMail("no links\r\n")});
  EXPECT_EQ(ExtractUrlsCommand(nullptr), 1);
  EXPECT_EQ(LastBox(), "URLは見つかりませんでした。");
  BlockLists().lock = std::make_unique<BlockListLock>("SparrelTest-UrlExtract");
  BlockLists().lock->Take();  // a block-list update runs
  ui.boxes.clear();
  EXPECT_EQ(ExtractUrlsCommand(nullptr), 1);
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_NE(folder.Log().find(" [URL Extract]Data Already Locked...\r\n"), std::string::npos);
  EXPECT_FALSE(platform::FileExists(folder.File("Sparrel.ult")));
}

}  // namespace
