/*
 * Tests the commands that fill the mail-address and IP white lists: typed entries, the current
 * mail's headers, a folder's index, address-book files, recipients of sent mail and the sending
 * IP. Removal and sorting are covered too. The tests check the return codes, 0 when an entry went
 * in and 1 when refused, cancelled or failed, along with the boxes, the Sparrel.whi and
 * Sparrel.wh2 files and the log. The fixture copies a host data folder and binds a recording UI.
 * Queued answers to that UI drive the confirmations. Reloaded runs the start-up load to show what
 * a file holds.
 */
#include "plugin/filter/white_list_commands.hpp"

#include <gtest/gtest.h>

#include "platform/services.hpp"  // before the fakes, which need its interfaces
#include "platform/fake/recording_ui.hpp"
#include "plugin/core/block_list_lock.hpp"
#include "plugin/filter/filter_lists.hpp"
#include "plugin/core/text.hpp"
#include "plugin/filter/header_analysis.hpp"
#include "test_support.hpp"
#include "tests/support/unprivileged.hpp"

#include <sys/stat.h>

namespace {

using namespace sparrel;
using filter_test::Sj;
using platform::Answer;

// A plug-in folder, a host whose data folder is the fixture's, and a UI that
// records the boxes.
class WhiteListCommands : public ::testing::Test {
 protected:
  WhiteListCommands() {
    platform::SetUi(&ui);
    // As after a normal start that found no list files.
    Mail().fileState = Ip().fileState = WhiteList::FileState::Read;
  }
  ~WhiteListCommands() override { platform::SetUi(nullptr); }
  WhiteList& Mail() { return FilterLists().mailWhiteList; }
  WhiteList& Ip() { return FilterLists().ipWhiteList; }
  std::vector<std::string> Addresses(const WhiteList& list) {
    std::vector<std::string> out;
    for (const auto& r : list.Rows()) out.push_back(r.address);
    return out;
  }
  std::string LastBox() { return ui.boxes.empty() ? "" : platform::Cp932ToUtf8(ui.boxes.back().text); }
  // The list as it would load at the next start.
  WhiteList Reloaded(WhiteListKind kind) {
    // Reads the list file through the start-up path and returns a copy of the list it leaves.
    LoadWhiteListOnStart(kind);
    return FilterLists().WhiteListOf(kind);
  }

  // The current mail: a stored message with these header lines.
  void CurrentMail(std::string header) {
    // Adds the missing CRLF so the blank line that follows really separates header from body.
    if (!header.ends_with("\r\n")) header += "\r\n";
    host.SetCurrentMail(host.AddMail(header + "\r\nbody\r\n"));
  }

  filter_test::TempPluginFolder folder{SPARREL_TEST_FIXTURES "/filter/host/"};
  kestrix::HostDouble& host = folder.host;  // its inbox is current
  platform::RecordingUi ui;
};

// Cases run in order against one list, so later ones see earlier additions. Rejected in turn:
// fewer than three characters, a half- or full-width space, angle brackets, and the own address.
// Full-width input is trimmed and stored half-width. A repeat is refused, while a change of case
// is accepted.
TEST_F(WhiteListCommands, ManualMailAddChecksInOrder) {
  struct Case {
    std::string field;
    int result;
    std::string box;
  };
  const Case cases[] = {
      {"ab", 1, "少なくとも３文字以上のメールアドレス（一部）を入力してください。"},
      {"a b@x.jp", 1, "正確なメールアドレスを入力してください。"},
      {Sj("ａ　ｂ"), 1, "正確なメールアドレスを入力してください。"},
      {"<a@x.jp>", 1, "記号は入力できません。"},
      {"ME@example.jp", 1, "自分のメールアドレス(ME@example.jp)を登録すると\r\nほぼ全てのメールがホワイト判定されるので登録できません。"},
      {Sj(" ｅｘａｍｐｌｅ．ｊｐ "), 0, "「example.jp」\r\nを\r\nホワイトリストに追加しました。"},
      {"example.jp", 1, "「example.jp」は既に登録されています。"},
      {"EXAMPLE.JP", 0, "「EXAMPLE.JP」\r\nを\r\nホワイトリストに追加しました。"},  // duplicates compare with case
      {"abc", 0, "「abc」\r\nを\r\nホワイトリストに追加しました。"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AddMailAddressManually(c.field), c.result) << c.field;
    EXPECT_EQ(LastBox(), c.box) << c.field;
  }
  EXPECT_EQ(Addresses(Mail()), (std::vector<std::string>{"example.jp", "EXAMPLE.JP", "abc"}));
  // The file numbers rows from 1 and stores the manual-add note with each address.
  EXPECT_EQ(folder.Read("Sparrel.whi"), Sj("1,example.jp,マニュアル追加\r\n2,EXAMPLE.JP,マニュアル追加\r\n3,abc,マニュアル追加\r\n"));
  EXPECT_NE(folder.Log().find(" [Manual WhiteListAdd]Add(3) abc\r\n"), std::string::npos);
}

TEST_F(WhiteListCommands, ManualIpAddNeedsANonZeroAddress) {
  // Rejects empty, zero, an octet over 255, too few or too many octets, letters and an empty
  // octet.
  for (const char* bad : {"", "0.0.0.0", "256.1.1.1", "1.2.3", "1.2.3.4.5", "a.b.c.d", "1..2.3"}) {
    EXPECT_EQ(AddIpAddressManually(bad), 1) << bad;
    EXPECT_EQ(LastBox(), "正確なIPアドレスを入力してください。");
  }
  EXPECT_EQ(AddIpAddressManually("192.0.2.010"), 0);
  EXPECT_EQ(LastBox(), "「192.0.2.10」\r\nを\r\nIPホワイトリストに追加しました。");
  EXPECT_EQ(AddIpAddressManually("192.0.2.10"), 1);
  EXPECT_EQ(LastBox(), "「192.0.2.10」は既に登録されています。");
  // The IP file keeps a blank first row, so the added address is row 2.
  EXPECT_EQ(folder.Read("Sparrel.wh2"), Sj("1,,\r\n2,192.0.2.10,マニュアル追加\r\n"));
}

TEST_F(WhiteListCommands, FromMenuAddsTheSenderWithTheSubjectAsNote) {
  CurrentMail("From: \"Taro\" <taro@example.net>\r\nSubject: " + Sj("  会議の件 "));
  // The queued No cancels after the confirm box, returning 1 and adding nothing. With the queue
  // spent, the next call goes ahead.
  ui.answers = {Answer::No};
  EXPECT_EQ(CmdWhiteListAddMailFrom(), 1);
  EXPECT_EQ(LastBox(), "これから指定されたメールアドレス（From行:taro@example.net）を既存のホワイトリストに追加します。\r\nよろしいですか？");
  EXPECT_EQ(ui.boxes.back().caption, Sj("ホワイトリスト作成（追加）"));
  EXPECT_TRUE(Mail().IsEmpty());

  EXPECT_EQ(CmdWhiteListAddMailFrom(), 0);
  EXPECT_EQ(LastBox(), "「taro@example.net」\r\nを\r\nメールアドレスホワイトリストに追加しました。");
  // Row 1 is blank. Row 2 holds the number, the address and the subject trimmed of its spaces as
  // the note.
  EXPECT_EQ(Reloaded(WhiteListKind::Mail).Cells(2), (std::array<std::string, 3>{"2", "taro@example.net", Sj("会議の件")}));
  EXPECT_EQ(CmdWhiteListAddMailFrom(), 1);
  EXPECT_EQ(LastBox(), "「taro@example.net」は既に登録されています。");
  EXPECT_NE(folder.Log().find(" [WhiteListAdd(Mail)] Who :\"Taro\" <taro@example.net>"), std::string::npos);
}

TEST_F(WhiteListCommands, HeaderAddRefusesOwnAndEmptyAddressesAndIsSilentWhenNotInteractive) {
  CurrentMail("To: Me <me@example.jp>");
  // An own address in To is refused with the same box as a typed one.
  EXPECT_EQ(AddHeaderAddressToWhiteList("To", true), 1);
  EXPECT_EQ(LastBox(), "自分のメールアドレス(me@example.jp)を登録すると\r\nほぼ全てのメールがホワイト判定されるので登録できません。");
  CurrentMail("From: undisclosed recipients");
  // A From line with no address gives the too-short box.
  EXPECT_EQ(AddHeaderAddressToWhiteList("From", true), 1);
  EXPECT_EQ(LastBox(), "少なくとも３文字以上のメールアドレス（一部）を入力してください。");
  ui.boxes.clear();
  CurrentMail("From: x@y.jp");
  // With interactive false, no box is shown and the address is added after the list's blank first
  // row.
  EXPECT_EQ(AddHeaderAddressToWhiteList("From", false), 0);
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_EQ(Addresses(Mail()), (std::vector<std::string>{"", "x@y.jp"}));
}

TEST_F(WhiteListCommands, FolderAddTakesNewSendersOfTheIndex) {
  Mail().FillOrAppend("SATO@example.net", "typed");
  EXPECT_EQ(AddFolderSendersToWhiteList(), 0);
  EXPECT_EQ(ui.boxes.front().text, Sj("これから指定されたフォルダ「受信箱」内にあるFromアドレスを\r\n既存のホワイトリストに追加します。\r\n\r\nよろしいですか？"));
  EXPECT_EQ(Addresses(Mail()), (std::vector<std::string>{"SATO@example.net", "info@shop.example.jp"}));
  EXPECT_EQ(Mail().Rows()[1].note, Sj("お知らせ"));
  EXPECT_EQ(host.StatusTexts(), (std::vector<std::string>{"sato@example.net" + Sj(":検索中..."),
                                                        "info@shop.example.jp" + Sj(":検索中...")}));
  EXPECT_TRUE(LastBox().starts_with("ホワイトリストに追加しました。"));
  EXPECT_EQ(Reloaded(WhiteListKind::Mail).Rows().size(), 2u);
}

TEST_F(WhiteListCommands, FolderAddOfAnEmptyOrMissingIndex) {
  // A folder with no index counts as empty: the command returns 1 and logs the message as written.
  host.host().currentFolder = "Main.mb\\NoSuchFolder\\";
  EXPECT_EQ(AddFolderSendersToWhiteList(), 1);
  EXPECT_EQ(LastBox(), "フォルダの中は空でした。");
  EXPECT_NE(folder.Log().find(" [WhiteListAdd(Folder)] Foler is Empty"), std::string::npos);
}

TEST_F(WhiteListCommands, AddressBookAddCollectsBabFilesOnceButNeverTheOwnAddress) {
  Mail().FillOrAppend("new@example.com", "typed");
  std::vector<int> steps;
  EXPECT_EQ(AddAddressBookToWhiteList([&](int pos, int max) { steps.push_back(pos * 10 + max); }), 0);
  EXPECT_EQ(steps, (std::vector<int>{12, 22}));
  EXPECT_EQ(Addresses(Mail()), (std::vector<std::string>{"new@example.com", "Kato@example.org", "sato@example.net"}));
  EXPECT_TRUE(LastBox().starts_with("アドレス帳より検索した4のメールアドレスより2つをホワイトリストに追加（又は上書き）しました。"));
  EXPECT_NE(folder.Log().find(" [AddrRead]bab Files 2"), std::string::npos);

  // Without the address book folder, the search fails and returns 1.
  std::filesystem::remove_all(folder.DataFolder() + "AddrBook");  // no address book folder
  EXPECT_EQ(AddAddressBookToWhiteList(), 1);
  EXPECT_EQ(LastBox(), "検索に失敗しました");
}

TEST_F(WhiteListCommands, SentMailAddsToCcAndBccRecipientsButNeverTheOwnAddress) {
  const std::string mail =
      "From: me@example.jp\r\nTo: \"A\" <a@example.net>, me@example.jp\r\nCc: b@example.net,\r\n c@example.net\r\n"
      "Bcc: d@example.net\r\nSubject: hi\r\n\r\nTo: body@example.net\r\n";
  AddRecipientsOnSend(mail);
  EXPECT_EQ(Addresses(Mail()),
            (std::vector<std::string>{"a@example.net", "b@example.net", "c@example.net", "d@example.net"}));
  EXPECT_EQ(Mail().Rows()[0].note, Sj("送信時追加"));
  EXPECT_NE(folder.Log().find(" [OnSend]me@example.jp is me"), std::string::npos);

  AddRecipientsOnSend("To: A@EXAMPLE.NET, e@x\r\n\r\n");
  EXPECT_EQ(Mail().Rows().size(), 4u);
  const std::string log = folder.Log();
  EXPECT_NE(log.find(" [OnSend]WhiteMutch is A@EXAMPLE.NET"), std::string::npos);
  EXPECT_NE(log.find(" [OnSend]e@x is Short"), std::string::npos);
  EXPECT_EQ(Reloaded(WhiteListKind::Mail).Rows().size(), 4u);
}

// The first start reads no list; a mail sent then must add to the stored
// list, not replace it by the new recipients.
TEST_F(WhiteListCommands, SentMailBeforeTheListWasReadAddsToTheStoredList) {
  folder.Write("Sparrel.whi", "1,old@example.org,note\r\n2,friend@example.jp,\r\n");
  FilterLists() = FilterListSet{};  // nothing read, as in a first start
  AddRecipientsOnSend("To: new@example.net, friend@example.jp\r\n\r\n");
  EXPECT_EQ(Addresses(Reloaded(WhiteListKind::Mail)),
            (std::vector<std::string>{"old@example.org", "friend@example.jp", "new@example.net"}));
}

// A list file that exists but cannot be read: shown once, and never written over.
TEST_F(WhiteListCommands, UnreadableListFileIsReportedOnceAndNeverWrittenOver) {
  SPARREL_SKIP_WITHOUT_POSIX_PERMISSIONS();
  const std::string stored = "1,old@example.org,note\r\n";
  folder.Write("Sparrel.whi", stored);
  const std::string path = folder.Dir() + "Sparrel.whi";
  // The folder is opened to everyone so the unprivileged user can use it, and the list file is
  // made unreadable.
  ASSERT_EQ(::chmod(folder.Dir().c_str(), 0777), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0), 0);
  FilterLists() = FilterListSet{};
  // Two sends, a manual add, a removal and a sort run against the unreadable file. Between them
  // all, they must show exactly one box, the read-failure message, while the add and the removal
  // are refused.
  EXPECT_EQ(test::AsUnprivilegedUser([&] {
              LoadWhiteListOnStart(WhiteListKind::Mail);
              AddRecipientsOnSend("To: new@example.net\r\n\r\n");
              AddRecipientsOnSend("To: other@example.net\r\n\r\n");
              const bool refused = AddMailAddressManually("typed@example.com") == 1 && !RemoveWhiteListRow(WhiteListKind::Mail, 1);
              SortMailWhiteList();
              return refused && ui.boxes.size() == 1 &&
                     platform::Cp932ToUtf8(ui.boxes[0].text).starts_with("ホワイトリストのファイルを読み込めませんでした。");
            }),
            0);
  ::chmod(path.c_str(), 0644);
  // After read access is restored, the file still holds its original text.
  EXPECT_EQ(platform::ReadFile(path).value(), stored);
}

TEST_F(WhiteListCommands, SentMailToManyRecipientsKeepsItsLogLinesShort) {
  State().settings.logging = "True";
  std::string to = "To: ";
  // Builds one To line of 2000 addresses, r0 to r1999.
  for (int i = 0; i < 2000; ++i) to += (i ? ", r" : "r") + std::to_string(i) + "@example.net";
  AddRecipientsOnSend(to + "\r\n\r\n");
  EXPECT_EQ(Mail().Rows().size(), 2000u);
  std::vector<std::string> bufLines;
  for (const auto& line : SplitLines(folder.Log())) {
    if (line.find(" [OnSend]Buf ") == std::string::npos) continue;
    bufLines.push_back(line);
    // Each Buf line, one per recipient, stays within 300 bytes. The first still shows the start of
    // the field after r0.
    EXPECT_LE(line.size(), 300u) << line.substr(0, 80);
  }
  ASSERT_EQ(bufLines.size(), 2000u);
  EXPECT_NE(bufLines[0].find(" [OnSend]Buf r0@example.net To "), std::string::npos);
  EXPECT_NE(bufLines[0].find("r1@example.net, r2@example.net"), std::string::npos) << bufLines[0];
}

TEST(LeadingBytes, NeverSplitsADoubleByteCharacter) {
  // LeadingBytes returns at most n bytes without cutting a CP932 two-byte character. With n = 3,
  // the third byte would split the first character, so only "ab" comes back.
  const std::string text = "ab" + Sj("あい");  // 2 + 2 + 2 bytes
  EXPECT_EQ(LeadingBytes(text, 3), "ab");
  EXPECT_EQ(LeadingBytes(text, 4), "ab" + Sj("あ"));
  EXPECT_EQ(LeadingBytes(text, 99), text);
  EXPECT_EQ(LeadingBytes("", 5), "");
}

TEST_F(WhiteListCommands, SentMailRecipientLinesAreReadEachOnItsOwn) {
  struct Case {
    std::string header;
    std::vector<std::string> added;
  };
  const Case cases[] = {
      {"To: a@example.net\r\nBcc: b@example.net\r\n\r\n", {"a@example.net", "b@example.net"}},
      {"Bcc: b@example.net\r\n\r\n", {"b@example.net"}},
      {"To: undisclosed-recipients:;\r\nCc: c@example.net\r\nBcc: b@example.net\r\n\r\n",
       {"c@example.net", "b@example.net"}},
      // Display names with commas in quotes: every recipient is read.
      {"To: \"Doe, John\" <john@example.org>, \"Roe, Jane\" <jane@example.org>\r\n\r\n",
       {"john@example.org", "jane@example.org"}},
  };
  for (const auto& c : cases) {
    // Each case starts with an emptied list. Blank rows are erased before comparing, as the list
    // may keep one.
    Mail().Clear();
    AddRecipientsOnSend(c.header);
    std::vector<std::string> added = Addresses(Mail());
    std::erase(added, "");
    EXPECT_EQ(added, c.added) << c.header;
  }
}

TEST_F(WhiteListCommands, SentMailSettingsLimitTheRecipients) {
  const std::string mail = "To: a@example.net\r\nCc: b@example.net\r\n\r\n";
  // With Cc switched off, only the To recipient is added.
  State().settings.sendAutoWhiteCc = "False";
  AddRecipientsOnSend(mail);
  EXPECT_EQ(Addresses(Mail()), (std::vector<std::string>{"a@example.net"}));
  State().settings.sendAutoWhiteTo = "False";
  AddRecipientsOnSend("To: z@example.net\r\n\r\n");
  State().settings.sendAutoWhiteTo = "True";
  State().settings.combzMode = true;
  AddRecipientsOnSend("To: z@example.net\r\n\r\n");
  EXPECT_EQ(Mail().Rows().size(), 1u);
}

// Three hops. The top Received line is nearest this side, the last one nearest the sender,
// 192.0.2.9.
const char kRelayedHeader[] =
    "Received: from mx ([203.0.113.5]) by here\r\n"
    "Received: from relay ([198.51.100.7]) by mx\r\n"
    "Received: from origin ([192.0.2.9]) by relay\r\n"
    "Subject: Buy now\r\n";

using filter_test::MasterList;
using filter_test::TestLockName;

TEST_F(WhiteListCommands, SendingIpAddTakesTheLastBlockedAddress) {
  CurrentMail(kRelayedHeader);
  const BlockListLock& master = MasterList({IpToNumber("203.0.113.5"), IpToNumber("198.51.100.7")});
  EXPECT_EQ(AddSendingIpToWhiteList(true), 0);
  EXPECT_EQ(LastBox(), "「198.51.100.7」\r\nを\r\nIPホワイトリストに追加しました。");
  EXPECT_EQ(Ip().Cells(2), (std::array<std::string, 3>{"2", "198.51.100.7", " Buy now"}));
  EXPECT_FALSE(master.Held());  // taken for the look-up and released
  // A second call finds the address listed, returns 1, and again leaves the lock free.
  EXPECT_EQ(AddSendingIpToWhiteList(true), 1);
  EXPECT_EQ(LastBox(), "「198.51.100.7」は既に登録されています。");
  EXPECT_FALSE(master.Held());
}

TEST_F(WhiteListCommands, SendingIpAddFallsBackToTheHopNearestTheSender) {
  CurrentMail(kRelayedHeader);
  // With nothing listed, the command falls back to the last Received address and says so in the
  // box.
  EXPECT_EQ(AddSendingIpToWhiteList(true), 0);  // no block list bound: nothing is listed
  EXPECT_EQ(LastBox(), "ブラックリストから見つからなかったため送信元サーバーに一番近いと思われる\r\n「192.0.2.9」\r\nを\r\nIPホワイトリストに追加しました。");
  EXPECT_EQ(Reloaded(WhiteListKind::Ip).Rows().back().address, "192.0.2.9");
}

TEST_F(WhiteListCommands, SendingIpAddStopsWhenBusyOrWithoutAddresses) {
  CurrentMail(kRelayedHeader);
  MasterList({});
  // A holder taking the same named lock makes the non-interactive call return 1, add nothing and
  // log Busy.
  BlockListLock otherHolder(TestLockName());  // another mail client updating the list
  otherHolder.Take();
  EXPECT_EQ(AddSendingIpToWhiteList(false), 1);
  otherHolder.Release();
  EXPECT_TRUE(Ip().IsEmpty());
  EXPECT_NE(folder.Log().find(" [WhiteList]Busy..."), std::string::npos);

  // Only a localhost hop gives no usable address. The command shows the no-address message, takes
  // the Yes answer and still returns 1.
  CurrentMail("Received: from localhost ([127.0.0.1])\r\nSubject: x");
  ui.answers = {Answer::Yes};
  EXPECT_EQ(AddSendingIpToWhiteList(true), 1);
  EXPECT_EQ(ui.boxes.back().text, NoReceivedIpMessage(NoIpKind::IpWhiteList));
  EXPECT_NE(folder.Log().find(" [WhiteList]No Listed OK"), std::string::npos);
}

TEST_F(WhiteListCommands, RemovingTheOnlyEntryLeavesAnEmptyFileAndAnEmptyListAtTheNextStart) {
  Mail().FillOrAppend("a@x.jp", "one");
  ASSERT_TRUE(SaveWhiteList(Mail()));
  // The No answer keeps the entry. Row 0 is refused as the header row. Removing row 1 then empties
  // the file and hides the list.
  ui.answers = {Answer::No};
  EXPECT_FALSE(RemoveWhiteListRow(WhiteListKind::Mail, 1));
  EXPECT_EQ(LastBox(), "「a@x.jp」をホワイトリストから削除します。\r\n\r\nよろしいですか？");
  EXPECT_FALSE(RemoveWhiteListRow(WhiteListKind::Mail, 0));  // the header row
  EXPECT_TRUE(RemoveWhiteListRow(WhiteListKind::Mail, 1));
  EXPECT_EQ(folder.Read("Sparrel.whi"), "");
  EXPECT_FALSE(Mail().visible);
  EXPECT_TRUE(Reloaded(WhiteListKind::Mail).IsEmpty());
  EXPECT_NE(folder.Log().find(" [WhiteListDel(MailAdd)]Deleted " + folder.File("Sparrel.whi")), std::string::npos);
}

TEST_F(WhiteListCommands, RemovalRenumbersAndSortDropsALeadingBlankRow) {
  Mail().LoadFileText("1,,\r\n2,b@x.jp,n2\r\n3,A@x.jp,n3\r\n4,a@x.jp,n1\r\n");
  SortMailWhiteList();
  EXPECT_EQ(folder.Read("Sparrel.whi"), "1,a@x.jp,n1\r\n2,A@x.jp,n3\r\n3,b@x.jp,n2\r\n");
  EXPECT_TRUE(RemoveWhiteListRow(WhiteListKind::Mail, 2));
  EXPECT_EQ(folder.Read("Sparrel.whi"), "1,a@x.jp,n1\r\n2,b@x.jp,n2\r\n");
  Ip().FillOrAppend("192.0.2.1", "");
  Ip().Append("192.0.2.2", "");
  EXPECT_TRUE(RemoveWhiteListRow(WhiteListKind::Ip, 1));
  EXPECT_EQ(folder.Read("Sparrel.wh2"), "1,192.0.2.2,\r\n");
  EXPECT_EQ(folder.Log().find("[WhiteListDel(MailAdd)]192.0.2.1"), std::string::npos);
}

}  // namespace
