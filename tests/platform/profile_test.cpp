/*
 * Checks the INI-style profile: Parse reads text, Get finds sections and keys without regard to
 * case and falls back to the given default, Set edits the text in place, and WriteProfileValue
 * creates a file that is missing.
 */
#include "platform/profile.hpp"

#include <gtest/gtest.h>

#include "platform/files.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

TEST(Profile, ReadsCaseInsensitivelyAndDefaultsMissingKeys) {
  // Mixes CRLF and LF line ends; on reading, the spaces around the equals sign and the quotes
  // around a value are dropped.
  const auto p = platform::Profile::Parse("[Set]\r\nWakeOn = On\r\nQuoted=\"a b\"\r\n[Bayes]\nJudge=0.9\n");
  EXPECT_EQ(p.Get("set", "wakeon", "x"), "On");
  EXPECT_EQ(p.Get("SET", "Quoted", "x"), "a b");
  EXPECT_EQ(p.Get("Bayes", "Judge", "x"), "0.9");
  EXPECT_EQ(p.Get("Bayes", "Mode", "PG"), "PG");
  EXPECT_EQ(p.Get("None", "Judge", "d"), "d");
}

TEST(Profile, WriteKeepsOtherLinesAndPlacesNewKeysInTheirSection) {
  auto p = platform::Profile::Parse("; comment\r\n[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n");
  p.Set("a", "X", "3");
  p.Set("A", "z", "4");
  p.Set("C", "w", "5");
  // The new key z goes after the section's last key, ahead of the blank line, and the new section
  // C goes at the end.
  EXPECT_EQ(p.Text(), "; comment\r\n[A]\r\nx=3\r\nz=4\r\n\r\n[B]\r\ny=2\r\n[C]\r\nw=5\r\n");
}

TEST(Profile, WriteProfileStringCreatesTheFile) {
  const sparrel::test::TempDir dir("profile-test");
  const std::string path = dir / "t.ini";
  ASSERT_TRUE(platform::WriteProfileValue(path, "Set", "Time", "1"));
  ASSERT_TRUE(platform::WriteProfileValue(path, "Set", "FirstBoot", "No"));
  EXPECT_EQ(platform::ReadFile(path).value(), "[Set]\r\nTime=1\r\nFirstBoot=No\r\n");
}

}  // namespace
