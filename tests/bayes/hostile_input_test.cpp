// Bad input never crashes and never loses a learned database. The bounded
// replay runs the fuzz target's entry (fuzz/tokenizer_fuzz_entry.hpp) over
// deterministic hostile inputs so CI exercises it without clang.
#include <gtest/gtest.h>

#include <chrono>
#include <random>

#include "fuzz/tokenizer_fuzz_entry.hpp"
#include "platform/files.hpp"
#include "platform/text_codec.hpp"
#include "plugin/bayes/learning.hpp"
#include "plugin/core/text.hpp"
#include "tests/support/hostile_mail.hpp"
#include "tests/support/plugin_environment.hpp"

namespace sparrel {
namespace {

using test::PluginEnvironment;

std::size_t Feed(const std::string& s) {
  return fuzz::TokenizeOnce(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
}

std::string Generate(std::mt19937& rng) { return test::GenerateHostileMail(rng); }

TEST(HostileInput, BoundedReplayOfGeneratedInputs) {
  PluginEnvironment env;
  std::mt19937 rng(20240315);
  const auto start = std::chrono::steady_clock::now();
  int runs = 0;
  for (; runs < 3000; ++runs) {
    Feed(Generate(rng));
    if (std::chrono::steady_clock::now() - start > std::chrono::seconds(60)) break;
  }
  EXPECT_GE(runs, 500);
}

TEST(HostileInput, SpecialCases) {
  PluginEnvironment env;
  const std::string head = "From: a@b\r\nSubject: s\r\n";
  // Binary bytes and NULs.
  std::string binary = head + "\r\n";
  for (int i = 0; i < 5000; ++i) binary += static_cast<char>(i * 7919 % 256);
  Feed(binary);
  // A line of several megabytes.
  Feed(head + "\r\n" + std::string(4 << 20, 'x') + "\r\n");
  std::string words;
  while (words.size() < (3u << 20)) words += "abc de ";
  Feed(head + "\r\n" + words + "\r\n");
  // Truncated Base64 and quoted-printable.
  Feed("\x02" + head + "Content-Transfer-Encoding: base64\r\n\r\naGVsbG8gd29yb");
  Feed("\x02" + head + "Content-Transfer-Encoding: quoted-printable\r\n\r\nabc=4");
  Feed("\x02" + head + "Content-Transfer-Encoding: quoted-printable\r\n\r\nabc=");
  // Boundaries that never close, and thousands of boundary lines.
  Feed(head + "Content-Type: multipart/mixed; boundary=\"NEVER\"\r\n\r\n--NEVER\r\nContent-Type: text/plain\r\n\r\nopen");
  std::string many = head + "Content-Type: multipart/mixed; boundary=\"BBBB\"\r\n\r\n";
  for (int i = 0; i < 5000; ++i) many += "--BBBB\r\nContent-Type: text/plain\r\n\r\nline\r\nline\r\n";
  Feed(many);
  // A lone Shift-JIS lead byte at the end.
  Feed(head + "\r\nword\x82");
  Feed("\x04" + head + "\r\n\x82");
  EXPECT_EQ(StripTokenEdges("abc\x82"), "abc\x82");
  // 100,000 distinct words.
  std::string distinct = head + "\r\n";
  for (int i = 0; i < 100000; ++i) distinct += "w" + std::to_string(i) + "z ";
  Feed(distinct);
  Feed("\x08" + distinct);  // without the token limit
  // Broken and deeply nested HTML.
  Feed(head + "Content-Type: text/html\r\n\r\n<html><body><p>unclosed <b><i><a href=\"x <img src='");
  std::string nested = head + "Content-Type: text/html\r\n\r\n";
  for (int i = 0; i < 20000; ++i) nested += "<div>";
  nested += "deep";
  Feed(nested);
  std::string wide = head + "Content-Type: text/html\r\n\r\n";
  for (int i = 0; i < 20000; ++i) wide += "<a href=\"http://x/" + std::to_string(i) + "\">l</a><img src=\"i\">";
  Feed(wide);
  SUCCEED();
}

TEST(HostileInput, LearningHostileMailNeverLosesTheDatabase) {
  PluginEnvironment env;
  env.host.SetCurrentMail(env.host.AddMail("From: a@b\r\nSubject: s:\r\n\r\nkeep\tthese\twords\r\n"));
  CmdSpamLearn();
  const auto before = platform::ReadFile(env.PluginFolder() + "Sparrel.spm").value();
  std::mt19937 rng(7);
  for (int i = 0; i < 50; ++i) {
    env.host.SetCurrentMail(env.host.AddMail(Generate(rng)));
    CmdSpamLearn();
  }
  int index = 0;
  EXPECT_TRUE(Classifier().spamTokenDb.Find("these", index));
  const auto after = platform::ReadFile(env.PluginFolder() + "Sparrel.spm").value();
  EXPECT_EQ(after.size() % 27, 0u);
  ASSERT_GE(after.size(), before.size());
  for (std::size_t e = 0; e < before.size(); e += 27)  // learned words stay where they were
    EXPECT_EQ(after.substr(e, 21), before.substr(e, 21));
}

}  // namespace
}  // namespace sparrel
