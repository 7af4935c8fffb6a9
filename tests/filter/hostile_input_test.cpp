// Bounded replay of hostile inputs through the same entry points as the
// fuzz targets, so every CI run exercises them under the sanitizers.
#include <gtest/gtest.h>

#include <random>

#include "fuzz/filter_entry_points.hpp"
#include "plugin/filter/filter_lists.hpp"
#include "plugin/filter/white_list_commands.hpp"
#include "test_support.hpp"

namespace {

using Entry = bool (*)(const std::uint8_t*, std::size_t);

// The entry points take a byte pointer and a length, as fuzz targets do, and return true when the
// input kept their properties. The string's bytes, NULs included, are passed as they are.
bool Feed(Entry entry, const std::string& input) {
  return entry(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
}

// Inputs built from the pieces that matter to the parsers: header names,
// digit and dot runs, Shift-JIS lead bytes without their second byte,
// quotes, commas, separators, NULs and every kind of line end.
std::string HostileInput(std::mt19937& rng) {
  // The NUL piece is built with an explicit length because a std::string made from "\0" alone
  // would be empty.
  static const std::vector<std::string> pieces = {
      "Received: ", "From: ", "To: ", "Cc: ", "Subject: ", "Bcc: ", "X-Originating-IP: ", "X-CombzmailUid:",
      "X-Mailer-Plugin: Sparrel for Kestrix!2 Ver.", "X-Spam-Flag: YES", "\r\n", "\n", "\r", "\r\n\t", " ",
      "\t", "1", "12", "192", "9999", ".", "..", "[", "]", "<", ">", "(", ")", ",", "\"", "\"\"", "@", "\x01",
      std::string("\0", 1), "\x81", "\x82\xa0", "\xe0", "\xfc", "\x81\x40", "\xa6", "http://", "?", "/",
      "=?ISO-2022-JP?B?", "EMAIL;PREF:", "a", "example.jp", "127.0.0.", "10.", "172.16."};
  std::string s;
  // Up to 59 pieces are joined. One input in four then gets one byte replaced at random, which
  // reaches bytes that no piece contains.
  const int n = static_cast<int>(rng() % 60);
  for (int i = 0; i < n; ++i) s += pieces[rng() % pieces.size()];
  if (rng() % 4 == 0 && !s.empty()) s[rng() % s.size()] = static_cast<char>(rng() & 0xFF);
  return s;
}

TEST(HostileInput, GeneratedInputsKeepEveryProperty) {
  // The fixed seed makes all 3000 inputs the same on every run, so a failing input can be
  // replayed. PrintToString shows it with its control bytes escaped.
  std::mt19937 rng(20050101);
  for (int i = 0; i < 3000; ++i) {
    const std::string input = HostileInput(rng);
    ASSERT_TRUE(Feed(filter_fuzz::HeaderScan, input)) << ::testing::PrintToString(input);
    ASSERT_TRUE(Feed(filter_fuzz::MailAddress, input)) << ::testing::PrintToString(input);
    ASSERT_TRUE(Feed(filter_fuzz::WhiteListReader, input)) << ::testing::PrintToString(input);
  }
}

TEST(HostileInput, HugeAndRepetitiveInputs) {
  std::string dotted;
  for (int i = 0; i < 200000; ++i) dotted += "1.";
  std::string receivedLines;
  for (int i = 0; i < 5000; ++i) receivedLines += "Received: from h ([203.0.113." + std::to_string(i % 250) + "])\r\n\t by x\r\n";
  // These inputs are up to a megabyte of one repeated piece each: digit-and-dot runs, unclosed
  // brackets, lead bytes without trail bytes, and unbroken quotes.
  const std::string inputs[] = {
      "Received: " + dotted + "\r\n\r\n",
      "Received: " + std::string(1 << 20, '7') + ".1.1.1 \r\n",
      receivedLines + "From: a@b.jp\r\n\r\n",
      "From: " + std::string(1 << 20, '<') + "\r\n",
      "From: " + std::string(1 << 20, '@') + "\r\n",
      std::string(1 << 20, ',') + "a@b",
      "From: x@" + dotted,
      std::string(100000, '\x81'),
      std::string(1 << 20, '"'),
      std::string(200000, '\x01') + "\r\n",
  };
  for (const auto& input : inputs) {
    EXPECT_TRUE(Feed(filter_fuzz::HeaderScan, input));
    EXPECT_TRUE(Feed(filter_fuzz::MailAddress, input));
    EXPECT_TRUE(Feed(filter_fuzz::WhiteListReader, input));
  }
  // The 5000 Received lines are passed as a single vector element, so they count as one line: of
  // 5000 non-reserved addresses, only three come back.
  const auto ips = sparrel::ExtractSendingIps({receivedLines}, sparrel::IpExtraction::Command);
  EXPECT_EQ(ips.size(), 3u);  // one line: at most three attempts
}

TEST(HostileInput, SentMailWithThousandsOfRecipients) {
  filter_test::TempPluginFolder folder;
  sparrel::State().settings.logging = "False";
  std::string to = "To: ";
  // Every recipient has a quoted display name before its angle-bracketed address. The checks show
  // that all 5000 rows are added and that the last recipient comes last.
  for (int i = 0; i < 5000; ++i) to += "\"N" + std::to_string(i) + "\" <r" + std::to_string(i) + "@example.jp>, ";
  sparrel::AddRecipientsOnSend(to + "\r\n\r\n");
  EXPECT_EQ(sparrel::FilterLists().mailWhiteList.Rows().size(), 5000u);
  EXPECT_EQ(sparrel::FilterLists().mailWhiteList.Rows().back().address, "r4999@example.jp");
}

}  // namespace
