/*
 * Exercises the white-list code of the filter plug-in: comma-separated rows, list files saved and
 * read as CRLF rows of number, entry and note, matching of mail headers and IP addresses against a
 * list, full-width to half-width conversion, and the host's own addresses and folder index. Most
 * tests build a WhiteList by hand and compare rows or the cells returned by Cells. The last two
 * tests write list files into a temporary plug-in folder and then read the shared FilterLists()
 * and the log, so their results depend on those files.
 */
#include "plugin/filter/white_list.hpp"

#include <gtest/gtest.h>

#include "platform/services.hpp"  // before the fakes, which need its interfaces
#include "platform/fake/recording_ui.hpp"
#include "plugin/filter/filter_lists.hpp"
#include "plugin/filter/host_files.hpp"
#include "plugin/filter/sjis.hpp"
#include "test_support.hpp"

namespace {

using namespace sparrel;
using filter_test::Sj;
using filter_test::TempPluginFolder;
using Strings = std::vector<std::string>;

// Each row is formatted and parsed back, and a failure prints the formatted line. Cells with
// blanks, commas, quotes, tabs or no text must come out of FormatCommaText in a form that parses
// back to the same three cells.
TEST(CommaText, CellsThatNeedQuotesSurviveARoundTrip) {
  const Strings cells[] = {
      {"1", "a@b.jp", "plain"},
      {"2", "x@y.jp", "with blank"},
      {"3", "x@y.jp", "comma, inside"},
      {"4", "x@y.jp", "a \"quoted\" word"},
      {"5", "", ""},
      {"6", "tab\there", "\"\""},
      {"7", "x@y.jp", Sj("件名 の テスト")},
  };
  for (const auto& c : cells) EXPECT_EQ(ParseCommaText(FormatCommaText(c)), c) << FormatCommaText(c);
  // Quotes inside a quoted cell are doubled, so the note comma, "q" is written inside quotes as
  // comma, ""q"", while the plain cells stay bare.
  EXPECT_EQ(FormatCommaText({"2", "x@y.jp", "comma, \"q\""}), "2,x@y.jp,\"comma, \"\"q\"\"\"");
}

TEST(CommaText, ReadsForeignAndBrokenLines) {
  struct Case {
    std::string line;
    Strings cells;
  };
  // The parser accepts loose input. A blank outside quotes splits a cell, a quote that is never
  // closed runs to the end of the line, and text after a closing quote starts a new cell. A lone
  // comma gives two empty cells and an empty line gives none.
  const Case cases[] = {
      {"1,a b,c", {"1", "a", "b", "c"}},          // blanks outside quotes split
      {"  1 ,  x ,y", {"1", "x", "y"}},            // leading blanks skipped
      {"1,,", {"1", "", ""}},
      {"1,x,", {"1", "x", ""}},
      {"1,\"never closed", {"1", "never closed"}},
      {"1,\"a\"b,c", {"1", "a", "b", "c"}},
      {std::string("1,a\0b,c", 7), {"1", "a"}},   // a NUL ends the line
      {"", {}},
      {",", {"", ""}},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseCommaText(c.line), c.cells) << c.line;
}

TEST(WhiteListFile, NotesWithBlanksCommasAndLineBreaksStayOneRow) {
  WhiteList list(WhiteListKind::Mail);
  list.FillOrAppend("a@example.jp", "hello, world \"x\"");
  list.Append("b@example.jp", "two\r\nlines");
  const std::string text = list.ToFileText();
  // A CR LF inside a note is saved as two blanks, as "two  lines" shows, so each row stays on one
  // line of the file.
  EXPECT_EQ(text, "1,a@example.jp,\"hello, world \"\"x\"\"\"\r\n2,b@example.jp,\"two  lines\"\r\n");
  WhiteList read(WhiteListKind::Mail);
  read.LoadFileText(text);
  ASSERT_EQ(read.Rows().size(), 2u);
  EXPECT_EQ(read.Rows()[0].note, "hello, world \"x\"");
  // Cells(n) returns row n counted from 1 with its number rewritten, and Cells(0) returns the
  // heading row, whose titles depend on the list kind.
  EXPECT_EQ(read.Cells(2), (std::array<std::string, 3>{"2", "b@example.jp", "two  lines"}));
  EXPECT_EQ(read.Cells(0)[1], Sj("メールアドレス"));
  EXPECT_EQ(WhiteList(WhiteListKind::Ip).Cells(0)[2], Sj("件名"));
}

TEST(WhiteListFile, EmptyOrJunkTextGivesTheEmptyList) {
  for (const std::string& text : Strings{"", "\r\n\r\n", std::string("\0\0", 2), "   "}) {
    WhiteList list(WhiteListKind::Ip);
    list.LoadFileText(text);
    EXPECT_TRUE(list.IsEmpty());
  }
  WhiteList list(WhiteListKind::Mail);
  list.LoadFileText("7,only@number.jp");  // no note, no line end
  // The row's own number 7 is not kept: Cells numbers it 1, and the missing note becomes an empty
  // cell.
  EXPECT_EQ(list.Cells(1), (std::array<std::string, 3>{"1", "only@number.jp", ""}));
}

TEST(WhiteListFile, RowOfASingleCellKeepsItsTextThroughASave) {
  WhiteList list(WhiteListKind::Mail);
  // A line holding one cell, quoted or not, is read as the address, and saving writes it back as a
  // full row with a number and an empty note.
  list.LoadFileText("friend@home.jp\r\n2,other@home.jp,note\r\n\"quoted one\"\r\n");
  ASSERT_EQ(list.Rows().size(), 3u);
  EXPECT_EQ(list.Rows()[0].address, "friend@home.jp");
  EXPECT_EQ(list.Rows()[2].address, "quoted one");
  WhiteList back(WhiteListKind::Mail);
  back.LoadFileText(list.ToFileText());
  EXPECT_EQ(back.Cells(1), (std::array<std::string, 3>{"1", "friend@home.jp", ""}));
  EXPECT_EQ(back.Cells(3), (std::array<std::string, 3>{"3", "quoted one", ""}));
}

TEST(WhiteList, EmptyRowIsFilledOnlyByTheAddsThatFillIt) {
  WhiteList list(WhiteListKind::Mail);
  list.Append("appended@x.jp", "");
  EXPECT_EQ(list.Rows().size(), 2u);  // the empty row stays in front
  WhiteList other(WhiteListKind::Mail);
  // The first FillOrAppend fills the empty row that a new list holds, so two calls give two rows.
  // Removing row 0 twice then empties the list.
  other.FillOrAppend("filled@x.jp", "");
  other.FillOrAppend("second@x.jp", "");
  EXPECT_EQ(other.Rows().size(), 2u);
  other.RemoveRow(0);
  other.RemoveRow(0);
  EXPECT_TRUE(other.IsEmpty());
}

TEST(MailWhiteListMatch, IncomingFilterRules) {
  WhiteList list(WhiteListKind::Mail);
  // Row 1 has an empty entry, and the cases show that it never hits. Rows are numbered from 1 in
  // file order. Matching ignores case and finds the entry inside the header line, so EXAMPLE.ORG
  // hits mail.example.org.
  list.LoadFileText("1,,\r\n2,EXAMPLE.ORG,\r\n3,Taro Yamada,\r\n4,friend@home.jp,\r\n");
  struct Case {
    std::string from, to, cc;
    bool whiteToAdd;
    std::size_t row;  // 0: no hit
    std::string_view field;
  };
  // To and Cc are tested only when whiteToAdd is true. In the last case row 2 hits on From before
  // row 4 could hit on To.
  const Case cases[] = {
      {"From: someone@mail.example.org", "", "", false, 2, "From:"},
      {"From: \"taro yamada\" <t@x.jp>", "", "", false, 3, "From:"},
      {"From: x@y.jp", "To: friend@home.jp", "", false, 0, ""},
      {"From: x@y.jp", "To: friend@home.jp", "", true, 4, "To:"},
      {"From: x@y.jp", "To: a@b.jp", "Cc: Friend@Home.JP", true, 4, "Cc:"},
      {"From: x@y.jp", "", "", true, 0, ""},
      {"org", "", "", false, 0, ""},  // lines of 3 characters or fewer are not tested
      {"From: a@example.org", "To: friend@home.jp", "", true, 2, "From:"},  // list order first
  };
  for (const auto& c : cases) {
    const auto hit = MatchIncomingMail(list, c.from, c.to, c.cc, c.whiteToAdd);
    EXPECT_EQ(hit ? hit->row : 0u, c.row) << c.from << " | " << c.to << " | " << c.cc;
    if (hit) {
      EXPECT_EQ(hit->field, c.field);
    }
  }
  // MatchJudgedMail takes only From and To and returns the text of the matching entry.
  const auto judged = MatchJudgedMail(list, "From: x@y.jp", "To: friend@home.jp");
  ASSERT_TRUE(judged);
  EXPECT_EQ(judged->entry, "friend@home.jp");
}

TEST(IpWhiteListMatch, FilterNeedsEqualityRegistrationASubstring) {
  WhiteList list(WhiteListKind::Ip);
  list.LoadFileText("1,192.0.2.15,\r\n");
  EXPECT_TRUE(IsIpWhiteListed(list, "192.0.2.15"));
  EXPECT_FALSE(IsIpWhiteListed(list, "192.0.2.1"));
  EXPECT_EQ(IpWhiteEntryContaining(list, "192.0.2.1").value_or(""), "192.0.2.15");
  EXPECT_FALSE(IpWhiteEntryContaining(list, "192.0.2.16"));
  EXPECT_FALSE(IsIpWhiteListed(WhiteList(WhiteListKind::Ip), ""));
}

TEST(ToHalfWidth, ConvertsKanaLettersDigitsAndSymbols) {
  struct Case {
    const char* full;
    std::string half;
  };
  const Case cases[] = {
      {"ｔａｒｏ＠ｅｘａｍｐｌｅ．ｊｐ", "taro@example.jp"},
      {"ＡＢＣ０１９", "ABC019"},
      {"　！”＃＄％＆’（）＝‘｜－＾￥￣｛＠［＋＊｝；：］＜＞？＿", " !\"#$%&'()=`|-^\\~{@[+*};:]<>?_"},
      {"、。・，．／ー「」", Sj("、。・") + ",./" + Sj("ー「」")},
      {"カタカナ", Sj("ｶﾀｶﾅ")},
      {"ひらがな", Sj("ﾋﾗｶ") + Sj("゛") + Sj("ﾅ")},
      {"ガパヴ", Sj("ｶ゛ﾊ゜ｳ゛")},
      {"ヰヱヵヶゐ", Sj("ヰヱヵヶゐ")},  // no half-width form of their own
      {"漢字abc", Sj("漢字abc")},
  };
  for (const auto& c : cases) EXPECT_EQ(ToHalfWidth(Sj(c.full)), c.half) << c.full;
  EXPECT_EQ(ToHalfWidth("abc\x82"), "abc\x82");  // half a character at the end stays
}

// The trailing slash matters because the tests append names such as "missing/" directly to this
// path.
const std::string kHost = SPARREL_TEST_FIXTURES "/filter/host/";

TEST(OwnAddress, ReadsEveryMailboxButBackupsAndOtherFolders) {
  const auto own = ReadOwnAddresses(kHost);
  EXPECT_EQ(own, (Strings{"me@example.jp", "boss-copy@example.com"}));
  // IsOwnAddress ignores case and surrounding blanks.
  EXPECT_TRUE(IsOwnAddress(" ME@example.jp ", own));
  EXPECT_FALSE(IsOwnAddress("old@example.jp", own));
  EXPECT_FALSE(IsOwnAddress("archive@example.jp", own));
  EXPECT_FALSE(IsOwnAddress("", own));  // a mailbox without an address is no match for an empty one
  // A host folder that does not exist gives an empty list rather than an error.
  EXPECT_TRUE(ReadOwnAddresses(kHost + "missing/").empty());
}

TEST(FolderIndex, SendersWithMissingFieldsAndDuplicatesAreSkipped) {
  // If the index file is missing, value_or gives empty text, and the size assertion then fails
  // instead of the test stopping.
  const auto index = platform::ReadFile(FolderIndexPath(kHost, "Main.mb\\!!!!Inbox\\")).value_or("");
  const auto senders = FolderIndexSenders(index, ReadOwnAddresses(kHost));
  ASSERT_EQ(senders.size(), 2u);
  EXPECT_EQ(senders[0].address, "sato@example.net");
  EXPECT_EQ(senders[0].subject, "Hello there");
  EXPECT_EQ(senders[1].address, "info@shop.example.jp");
  EXPECT_EQ(senders[1].subject, Sj("お知らせ"));
}

TEST(StartupLoad, LogsAndReadsBothLists) {
  TempPluginFolder folder;
  // Only the mail list file is written, so the IP list is absent. After loading, the mail list is
  // visible and the IP list is empty and hidden, and the log records each outcome.
  folder.Write("Sparrel.whi", "1,a@example.jp,\"note one\"\r\n");
  LoadWhiteListOnStart(WhiteListKind::Mail);
  LoadWhiteListOnStart(WhiteListKind::Ip);
  EXPECT_EQ(FilterLists().mailWhiteList.Rows().at(0).note, "note one");
  EXPECT_TRUE(FilterLists().mailWhiteList.visible);
  EXPECT_TRUE(FilterLists().ipWhiteList.IsEmpty());
  EXPECT_FALSE(FilterLists().ipWhiteList.visible);
  const std::string log = folder.Log();
  EXPECT_NE(log.find(" [Start]MailWhiteList Loaded OK\r\n"), std::string::npos);
  EXPECT_NE(log.find(" [Start]IPWhiteList is Nothing...\r\n"), std::string::npos);
}

TEST(DialogOpen, EmptyListFileIsDeletedAndItsTableHidden) {
  TempPluginFolder folder;
  // The IP list file Sparrel.wh2 is empty, so the refresh deletes it and hides its table. The
  // non-empty mail list stays visible.
  folder.Write("Sparrel.wh2", "");
  folder.Write("Sparrel.whi", "1,a@b.jp,\r\n");
  RefreshWhiteListsForDialog();
  EXPECT_FALSE(platform::FileExists(folder.File("Sparrel.wh2")));
  EXPECT_FALSE(FilterLists().ipWhiteList.visible);
  EXPECT_TRUE(FilterLists().mailWhiteList.visible);
  EXPECT_NE(folder.Log().find(" [WindowShow]WhiteListLoaded"), std::string::npos);
}

}  // namespace
