/*
 * Pins down the header analysis routines by exact results on literal inputs. Covered are the
 * pattern that finds an address in a Received line and the two extraction variants built on it,
 * plus the reserved-address and number checks. Also covered are the reduction of an address line
 * to one address, the top-level domain, the no-address messages and the three header scans. The
 * scans run inside a TempPluginFolder, where the log lines they write are checked as well.
 */
#include "plugin/filter/header_analysis.hpp"

#include <gtest/gtest.h>

#include "test_support.hpp"

namespace {

using namespace sparrel;
using filter_test::TempPluginFolder;
using Strings = std::vector<std::string>;

TEST(ReceivedIpPattern, MatchesLeftmostLongestAndDropsTheClosingCharacter) {
  struct Case {
    const char* text;
    const char* address;  // nullptr: no match
  };
  const Case cases[] = {
      {"from a ([192.0.2.15]) by b", "192.0.2.15"},
      {"by host 192.0.2.15", "192.0.2.1"},  // nothing after the address: its last digit closes the match
      {"192.0.2.1", nullptr},                // a single last digit cannot close it
      {"1.2.3.4.5", nullptr},
      {"1.2.3.45.6", "1.2.3.4"},
      {"v1.2.3.4x", "1.2.3.4"},
      {"12345678.1.1.1;", "12345678.1.1.1"},
      {"..1..2.3.4.5 9.8.7.6 ", "2.3.4.5"},
      {"abc", nullptr},
  };
  for (const auto& c : cases) {
    const IpMatch m = MatchReceivedIp(c.text);
    EXPECT_EQ(m.found, c.address != nullptr) << c.text;
    if (c.address && m.found) {
      EXPECT_EQ(m.address, c.address) << c.text;
    }
  }
}

TEST(ReceivedIpPattern, ClosingDoubleByteCharacterIsConsumedWhole) {
  const std::string line = "1.2.3.4" + filter_test::Sj("あ") + "5.6.7.8 ";
  const IpMatch m = MatchReceivedIp(line);
  ASSERT_TRUE(m.found);
  EXPECT_EQ(m.address, "1.2.3.4");
  EXPECT_EQ(m.end, 9u);
}

TEST(ExtractSendingIps, CommandVariantKeepsOrderDuplicatesAndAtMostThreePerLine) {
  const Strings lines = {
      "Received: from a ([203.0.113.9]) by b ([198.51.100.1]) with c ([203.0.113.9]) d ([192.0.2.4]) ;",
      "Received: from x (localhost [127.0.0.1]) (y [10.1.2.3]) (z [172.16.0.9])",
      "Received: from x ([172.31.255.1]) ([192.168.0.1]) ([172.32.0.1])",
      "X-Originating-IP: [100.1.2.3]",
      "Received: from bad ([1234.5.6.7]) ok ([999.1.1.1])",
  };
  EXPECT_EQ(ExtractSendingIps(lines, IpExtraction::Command),
            (Strings{"203.0.113.9", "198.51.100.1", "203.0.113.9", "172.32.0.1", "100.1.2.3", "999.1.1.1"}));
}

// Unlike the command variant, this one drops the second 203.0.113.9. The limits here are on the
// length of the whole line and of what follows a match, as the case notes give.
TEST(ExtractSendingIps, FilterVariantDropsDuplicatesShortLinesAndShortRests) {
  const Strings lines = {
      "Received: from a ([203.0.113.9]) by b ([203.0.113.9]) ([198.51.100.1])",
      "1.2.3.4 ",                                 // 6 characters or fewer would be skipped; 8 are not
      "a 1.2.",                                   // skipped
      "from [192.0.2.1] by [192.0.2.2]",          // rest after the first match is 12 characters: go on
      "from [192.0.2.5] by [192.0.2.6",           // rest shorter than 12: the line is done
  };
  EXPECT_EQ(ExtractSendingIps(lines, IpExtraction::Filter),
            (Strings{"203.0.113.9", "198.51.100.1", "1.2.3.4", "192.0.2.1", "192.0.2.2", "192.0.2.5"}));
}

// Besides 127., 10., 172.16 to 172.31 and 192.168., a run of four or more digits in any of the
// first three places counts as reserved, as does the undotted "12345". A long last run, the
// out-of-range 999, an empty string and "1.2" do not count.
TEST(IsReservedIp, PrivateLoopbackAndMalformedAddresses) {
  struct Case {
    const char* ip;
    bool reserved;
  };
  const Case cases[] = {
      {"127.0.0.1", true},   {"10.0.0.1", true},    {"172.16.0.1", true},  {"172.31.9.9", true},
      {"192.168.1.1", true}, {"172.15.0.1", false}, {"172.32.0.1", false}, {"100.1.2.3", false},
      {"1234.5.6.7", true},  {"1.2345.6.7", true},  {"1.2.3456.7", true},  {"1.2.3.4567", false},
      {"999.1.1.1", false},  {"", false},           {"12345", true},        {"1.2", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsReservedIp(c.ip), c.reserved) << c.ip;
}

// The expected values follow part1<<24 + part2<<16 + part3<<8 + part4 in 32-bit arithmetic, so
// oversize parts wrap. 999 mod 256 is 231, giving 0xE7010101, and the long last part is added
// truncated to 32 bits. A non-digit part, a fifth part or a missing part gives 0.
TEST(IpToNumber, ComputesModulo32BitsAndRejectsNonNumericTail) {
  EXPECT_EQ(IpToNumber("192.0.2.7"), 0xC0000207u);
  EXPECT_EQ(IpToNumber("255.255.255.255"), 0xFFFFFFFFu);
  EXPECT_EQ(IpToNumber("999.1.1.1"), ((999u % 256u) << 24) + 0x010101u);
  EXPECT_EQ(IpToNumber("1.2.3.99999999999"), 0x01020300u + static_cast<std::uint32_t>(99999999999ull));
  EXPECT_EQ(IpToNumber("1.2.3.x"), 0u);
  EXPECT_EQ(IpToNumber("1.2.3.4.5"), 0u);
  EXPECT_EQ(IpToNumber("1.2.3"), 0u);
  EXPECT_EQ(IpToNumber(""), 0u);
}

// Only the text before the first comma outside double quotes is used, a "From: " style prefix is
// dropped, and an address in angle brackets wins. A line with no '@', or with a '<' that is never
// closed, gives an empty result.
TEST(ExtractMailAddress, ReducesAddressLines) {
  struct Case {
    std::string line, address;
  };
  const Case cases[] = {
      {"From: \"Taro\" <taro@example.jp>, \"Hanako\" <hanako@example.jp>", "taro@example.jp"},
      {"From: taro@example.jp", "taro@example.jp"},
      {"  taro@example.jp  ", "taro@example.jp"},
      {"taro@example.jp (Taro Yamada)", "taro@example.jp"},
      {"From: taro@example.jp (Taro)", "taro@example.jp (Taro)"},  // the parenthesis is not after the first blank
      {"From: Taro Yamada", ""},
      {"From: <taro@example.jp", ""},
      {"From: Yamada, Taro <taro@example.jp>", ""},  // only what stands before the first comma counts
      // A comma inside a quoted display name separates nothing.
      {"From: \"Doe, John\" <john@example.org>", "john@example.org"},
      {"\"Doe, John\" <john@example.org>, \"Roe, Jane\" <jane@example.org>", "john@example.org"},
      {"From: \"Doe \\\", John\" <john@example.org>", "john@example.org"},  // an escaped quote inside
      {"From: \"Doe, John <john@example.org>", ""},  // a quote never closed quotes nothing
      {filter_test::Sj("From: \"表, 太郎\" <taro@example.jp>"), "taro@example.jp"},
      {"To: a b c@example.jp", "a b c@example.jp"},  // further blanks stay
      {filter_test::Sj("From: \"ソ表\" <so@example.jp>"), "so@example.jp"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ExtractMailAddress(c.line), c.address) << c.line;
}

TEST(ExtractMailAddress, AtSignInsideADoubleByteCharacterIsNotAnAtSign) {
  // 0x81 0x40 is the full-width blank; its second byte is the code of '@'.
  EXPECT_EQ(ExtractMailAddress("From: taro\x81\x40" "example.jp"), "");
  // The 0x40 is not taken as '@' here either, so the result is the address that follows the ASCII
  // blank.
  EXPECT_EQ(ExtractMailAddress("\x81\x40x y@example.jp"), "y@example.jp");
  EXPECT_EQ(ExtractMailAddress("abc@\x81"), "abc@\x81");  // half a character at the end
}

// The domain is the last dot and what follows it, returned in the case it was given. An address
// with no '@', or with no dot at all, yields an empty string.
TEST(TopLevelDomainOf, KeepsCaseAndNeedsAtSignAndDot) {
  EXPECT_EQ(TopLevelDomainOf("taro@mail.example.jp"), ".jp");
  EXPECT_EQ(TopLevelDomainOf("spam@example.com.CN"), ".CN");
  EXPECT_EQ(TopLevelDomainOf("taro@localhost"), "");
  EXPECT_EQ(TopLevelDomainOf("mail.example.jp"), "");
  EXPECT_EQ(TopLevelDomainOf(""), "");
}

TEST(NoReceivedIpMessage, EachKindEndsWithItsOwnSentence) {
  // The messages are CP932 text, so they are converted to UTF-8 before being compared with the
  // literals here.
  const auto text = [](NoIpKind k) { return platform::Cp932ToUtf8(std::string(NoReceivedIpMessage(k))); };
  EXPECT_TRUE(text(NoIpKind::CheckRequest).ends_with("確認申請は行いませんでした。"));
  EXPECT_TRUE(text(NoIpKind::SituationCheck).ends_with("調査は行いませんでした。"));
  EXPECT_TRUE(text(NoIpKind::Registration).ends_with("（IPホワイトリストに掲載されている為にIPを取得できなかった場合もこのメッセージが表示されます。）\r\n\r\n登録は行いませんでした。"));
  EXPECT_EQ(text(NoIpKind::IpWhiteList),
            "申し訳ありません。\r\n\r\nReceivedにRFCに遵守しない内容が記載されている場合「当方では解析できないReceived行」です。\r\n\r\n登録は行いませんでした。");
}

// Each line of this header tests a scan rule. It has Received continuations, a tab line after an
// unrelated header, a folded From and a folded Subject, two To lines and a Bcc. After the blank
// line comes a Received that belongs to the body. There are 18 physical lines before the blank
// line.
const char kMessage[] =
    "Return-Path: <a@example.jp>\r\n"
    "Received: from one ([203.0.113.1])\r\n"
    "\tby mx ([203.0.113.2])\r\n"
    " with smtp ([203.0.113.3])\r\n"
    " id 4 ([203.0.113.4])\r\n"
    "Received: from two\r\n"
    "X-Other: x\r\n"
    "\tindented after a non-continuation\r\n"
    "From: \"Taro\"\r\n"
    "\t<taro@example.jp>\r\n"
    "To: first@example.jp\r\n"
    "To: second@example.jp\r\n"
    "Cc: c@example.jp\r\n"
    "Subject: =?ISO-2022-JP?B?GyRCGyhC?=\r\n"
    " =?ISO-2022-JP?B?GyRCGyhC?=\r\n"
    "X-CombzmailUid: 12345\r\n"
    "X-Originating-IP: [198.51.100.7]\r\n"
    "Bcc: hidden@example.jp\r\n"
    "\r\n"
    "Received: from body ([192.0.2.99])\r\n";

// The first Received keeps only two of its three continuation lines. The later To replaces the
// earlier one, and the folded From and Subject are joined without their line breaks. Bcc is not
// taken by this scan. The five candidates give the logged Analys Count of 5.
TEST(ScanFilterHeader, GathersLinesUpToTheHeaderEnd) {
  TempPluginFolder folder;
  const FilterHeaderScan s = ScanFilterHeader(kMessage, false, false);
  EXPECT_EQ(s.candidateLines, (Strings{"Received: from one ([203.0.113.1])", "\tby mx ([203.0.113.2])",
                                       " with smtp ([203.0.113.3])", "Received: from two",
                                       "X-Originating-IP: [198.51.100.7]"}));
  EXPECT_EQ(s.fromLine, "From: \"Taro\"\t<taro@example.jp>");
  EXPECT_EQ(s.toLine, "To: second@example.jp");
  EXPECT_EQ(s.ccLine, "Cc: c@example.jp");
  EXPECT_EQ(s.subjectLine, "Subject: =?ISO-2022-JP?B?GyRCGyhC?= =?ISO-2022-JP?B?GyRCGyhC?=");
  EXPECT_EQ(s.combzId, "12345");
  EXPECT_EQ(s.bccLine, "");
  EXPECT_EQ(s.headerLineCount, 18);
  EXPECT_EQ(s.stop, HeaderStop::None);
  const std::string log = folder.Log();
  EXPECT_NE(log.find(" [BFilter]Header Count is 18\r\n"), std::string::npos);
  EXPECT_NE(log.find(" [BFilter]Header End\r\n"), std::string::npos);
  EXPECT_NE(log.find(" [BFilter]Analys Count is 5\r\n"), std::string::npos);
}

// Bare LF line ends are accepted, and with no blank line the end of the text ends the header.
TEST(ScanFilterHeader, WithoutBlankLineTheWholeMessageIsHeader) {
  const FilterHeaderScan s = ScanFilterHeader("Subject: a\nReceived: from x ([192.0.2.9])\nFrom: b@c.d", false, false);
  EXPECT_EQ(s.candidateLines, Strings{"Received: from x ([192.0.2.9])"});
  EXPECT_EQ(s.fromLine, "From: b@c.d");
  EXPECT_EQ(s.headerLineCount, 3);
}

// Whichever marker comes first stops the scan. The spam flag counts only in upper case and with
// its option on, and the Combz mode ignores both markers. A stop leaves fromLine empty because
// From comes after the markers.
TEST(ScanFilterHeader, MarkersStopOnWhicheverLineComesFirst) {
  const std::string own = "X-Mailer-Plugin: Sparrel for Kestrix!2 Ver.2.068\r\n";
  const std::string flag = "X-Spam-Flag: YES\r\n";
  const std::string tail = "From: a@b.c\r\n\r\n";
  struct Case {
    std::string text;
    bool spamFlagOption, combzMode;
    HeaderStop stop;
  };
  const Case cases[] = {
      {own + flag + tail, true, false, HeaderStop::OwnMarker},
      {flag + own + tail, true, false, HeaderStop::SpamFlag},
      {flag + own + tail, false, false, HeaderStop::OwnMarker},
      {"X-Spam-Flag: yes\r\n" + tail, true, false, HeaderStop::None},
      {own + flag + tail, true, true, HeaderStop::None},
      {"X-Mailer-Plugin: Other\r\n" + tail, true, false, HeaderStop::None},
  };
  for (const auto& c : cases) {
    const FilterHeaderScan s = ScanFilterHeader(c.text, c.spamFlagOption, c.combzMode);
    EXPECT_EQ(s.stop, c.stop) << c.text;
    EXPECT_EQ(s.fromLine.empty(), c.stop != HeaderStop::None) << c.text;
  }
}

// The sent-mail scan does not stop at the own marker and does take Bcc. It joins the folded To,
// keeping the continuation's leading blank, and its 4 counted lines include that continuation. It
// logs with the OnSend tag and writes no Analys Count.
TEST(ScanSentHeader, TakesBccAndIgnoresTheOwnMarker) {
  TempPluginFolder folder;
  const FilterHeaderScan s = ScanSentHeader(
      "X-Mailer-Plugin: Sparrel for Kestrix!2 Ver.2.068\r\nTo: a@x.jp,\r\n b@x.jp\r\nBcc: c@x.jp\r\n\r\nbody");
  EXPECT_EQ(s.stop, HeaderStop::None);
  EXPECT_EQ(s.toLine, "To: a@x.jp, b@x.jp");
  EXPECT_EQ(s.bccLine, "Bcc: c@x.jp");
  const std::string log = folder.Log();
  EXPECT_NE(log.find(" [OnSend]Header Count is 4\r\n"), std::string::npos);
  EXPECT_NE(log.find(" [OnSend]Header End\r\n"), std::string::npos);
  EXPECT_EQ(log.find("Analys Count"), std::string::npos);
}

// Candidates come from the whole text, even after the blank line (X-Remote-Addr). From, To and the
// tab continuation line are left out.
TEST(CollectCommandCandidates, TakesEveryPrefixedLineButFromAndTo) {
  const std::string header =
      "Received: from a\r\nReceived: from b\r\n\tcontinued\r\nCc: c@d\r\nSubject: s\r\nFrom: f@g\r\nTo: t@u\r\n"
      "X-CombzmailUid: 1\r\nAuthentication-Results: x\r\n\r\nX-Remote-Addr: 1.2.3.4\r\n";
  EXPECT_EQ(CollectCommandCandidates(header),
            (Strings{"Received: from a", "Received: from b", "Cc: c@d", "Subject: s", "X-CombzmailUid: 1",
                     "Authentication-Results: x", "X-Remote-Addr: 1.2.3.4"}));
}

}  // namespace
