#include "platform/child_process.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/environment.hpp"
#include "platform/files.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

using platform::ChildProcess;
using namespace std::chrono_literals;

// Without ".exe" on Windows too: a program is named as on a command line.
const std::string kChild = std::string(SPARREL_BIN_DIR) + "/test-programs/child_program";

std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (const unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

TEST(QuoteCommandLine, QuotesOnlyWhatTheRuntimeWouldSplitOrUnescape) {
  const struct {
    std::vector<std::string> words;
    std::string line;
  } cases[] = {
      {{"plain", "a\\b"}, "plain a\\b"},
      {{"two words", ""}, "\"two words\" \"\""},
      {{"say \"hi\""}, "\"say \\\"hi\\\"\""},
      {{"C:\\with space\\"}, "\"C:\\with space\\\\\""},  // the trailing backslash must not escape the quote
      {{"a\\\\\"b"}, "\"a\\\\\\\\\\\"b\""},              // two backslashes before a quote: four, then \"
      {{"tab\there"}, "\"tab\there\""},
      {{"\x95\x5c \x95\x5c"}, "\"\x95\x5c \x95\x5c\""},  // CP932 characters ending in 0x5C are no backslashes
  };
  for (const auto& c : cases) EXPECT_EQ(platform::QuoteCommandLine(c.words), c.line) << c.line;
  // In UTF-8, チ ends in 0x81, a CP932 lead byte: the backslash after it is one.
  EXPECT_EQ(platform::QuoteCommandLine({"a \xe3\x83\x81\\"}, platform::ProgramArguments::Form::Utf8),
            "\"a \xe3\x83\x81\\\\\"");
}

// The child gets exactly the bytes it was given, whatever a command line
// would make of them: blanks, quotes, backslashes, empty words, CP932.
TEST(ChildProcess, ArgumentsArriveUnchanged) {
  const std::vector<std::string> words{"plain",       "two words", "",   "say \"hi\"", "C:\\with space\\",
                                       "a\\\\\"b\\", "tab\there", "&|<>%PATH%$HOME;`x`", "\x93\xfa\x96\x7b\x8c\xea"};
  std::vector<std::string> args{"echo"};
  args.insert(args.end(), words.begin(), words.end());
  ChildProcess child;
  std::string error;
  ASSERT_TRUE(child.Start(kChild, args, ChildProcess::Output::Capture, &error)) << error;
  std::vector<std::string> got;
  while (const auto line = child.ReadLine()) got.push_back(*line);
  EXPECT_EQ(child.Wait(10s), 0);
  ASSERT_EQ(got.size(), words.size());
  for (std::size_t i = 0; i < words.size(); ++i) EXPECT_EQ(got[i], "arg:" + Hex(words[i])) << i;
}

TEST(ChildProcess, EnvironmentIsOursWithTheChildsOwnOnTop) {
  ASSERT_TRUE(platform::SetEnvironmentValue("SPARREL_CHILD_INHERITED", "ours"));
  ASSERT_TRUE(platform::SetEnvironmentValue("SPARREL_CHILD_REPLACED", "ours"));
  ChildProcess child;
  child.SetEnvironment("SPARREL_CHILD_REPLACED", "the child's");
  child.SetEnvironment("SPARREL_CHILD_NEW", "a=b c");
  ASSERT_TRUE(child.Start(kChild, {"env", "SPARREL_CHILD_INHERITED", "SPARREL_CHILD_REPLACED", "SPARREL_CHILD_NEW"},
                          ChildProcess::Output::Capture));
  std::vector<std::string> lines;
  while (const auto line = child.ReadLine()) lines.push_back(*line);
  EXPECT_EQ(lines, (std::vector<std::string>{"SPARREL_CHILD_INHERITED=ours", "SPARREL_CHILD_REPLACED=the child's",
                                             "SPARREL_CHILD_NEW=a=b c"}));
  EXPECT_EQ(child.Wait(10s), 0);
}

TEST(ChildProcess, ExitCodesOutputStreamsAndStops) {
  ChildProcess child;
  ASSERT_TRUE(child.Start(kChild, {"exit", "7"}, ChildProcess::Output::Inherit));
  EXPECT_EQ(child.Wait(10s), 7);
  EXPECT_FALSE(child.Running());
  EXPECT_EQ(child.Wait(0ms), 7);  // the code stays known

  ASSERT_TRUE(child.Start(kChild, {"errors", "on stderr"}, ChildProcess::Output::CaptureWithErrors));
  EXPECT_EQ(child.ReadAllOutput().find("on stderr"), 0u);
  EXPECT_EQ(child.Wait(10s), 0);

  ASSERT_TRUE(child.Start(kChild, {"wait"}, ChildProcess::Output::Capture));
  EXPECT_EQ(child.Wait(50ms), std::nullopt);
  EXPECT_TRUE(child.Running());
  std::string error;
  EXPECT_FALSE(child.Start(kChild, {"exit", "0"}, ChildProcess::Output::Inherit, &error)) << "one child at a time";
  child.Stop();
  EXPECT_FALSE(child.Running());
  EXPECT_EQ(child.ReadAllOutput(), "");  // the pipe ends with the child
}

// Standard error kept apart from the captured output, in a file made anew
// for each start; a file that cannot be made fails the start.
TEST(ChildProcess, ErrorsGoToTheirOwnFile) {
  sparrel::test::TempDir dir;
  const std::string errors = dir / "errors.txt";
  ASSERT_TRUE(platform::WriteFileAtomic(errors, "an earlier run's long error text\n"));
  ChildProcess child;
  child.SetErrorFile(errors);
  std::string error;
  ASSERT_TRUE(child.Start(kChild, {"errors", "on stderr"}, ChildProcess::Output::Capture, &error)) << error;
  EXPECT_EQ(child.ReadAllOutput(), "");
  EXPECT_EQ(child.Wait(10s), 0);
  const auto text = platform::ReadFile(errors);
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(text->substr(0, text->find_first_of("\r\n")), "on stderr");
  EXPECT_EQ(text->find("earlier"), std::string::npos);

  child.SetErrorFile(dir / "no-such-folder/errors.txt");
  EXPECT_FALSE(child.Start(kChild, {"exit", "0"}, ChildProcess::Output::Capture, &error));
  EXPECT_NE(error.find("no-such-folder"), std::string::npos) << error;
  EXPECT_FALSE(child.Running());
}

// A server of ours stops cleanly when asked: it sees the request and ends
// its own way, with its own exit code.
TEST(ChildProcess, StopIsAStopRequestTheChildCanHandle) {
  ChildProcess child;
  ASSERT_TRUE(child.Start(kChild, {"stoppable"}, ChildProcess::Output::Capture));
  EXPECT_EQ(child.ReadLine(), "waiting");
  child.Stop();
  EXPECT_EQ(child.Wait(0ms), 3);
}

TEST(ChildProcess, MissingProgramIsAnError) {
  ChildProcess child;
  std::string error;
  EXPECT_FALSE(child.Start(std::string(SPARREL_BIN_DIR) + "/no-such-program", {}, ChildProcess::Output::Capture, &error));
  EXPECT_NE(error.find("no-such-program"), std::string::npos) << error;
  EXPECT_FALSE(child.Running());
  EXPECT_EQ(child.Wait(0ms), std::nullopt);
  EXPECT_EQ(child.ReadLine(), std::nullopt);
}

}  // namespace
