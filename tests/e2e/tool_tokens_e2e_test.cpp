// sparrel-tool shows what the plug-in sees: for hostile mails (the fixtures
// and a hundred generated ones) its tokens equal the tokens the plug-in takes
// for its test judgement inside kestrix-sim, as the verbose log lists them.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>

#include "platform/files.hpp"
#include "platform/text_codec.hpp"
#include "plugin/core/text.hpp"
#include "sim_session.hpp"
#include "tests/support/hostile_mail.hpp"
#include "tests/support/sparrel_tool.hpp"

namespace sparrel {
namespace {

namespace fs = std::filesystem;

// The fixtures and the generated mails in `folder`, in file-name order (the
// order kestrix-sim retrieves them in). A file starting "From " would be read
// as an mbox of several mails, so none does.
std::vector<std::string> WriteHostileMails(const fs::path& folder) {
  fs::create_directories(folder);
  for (const auto& name : platform::ListFiles(std::string(SPARREL_TEST_FIXTURES) + "/hostile/"))
    fs::copy_file(std::string(SPARREL_TEST_FIXTURES) + "/hostile/" + name, folder / name);
  std::mt19937 rng(20240315);
  for (int written = 0; written < 100;) {
    const std::string mail = test::GenerateHostileMail(rng);
    if (mail.starts_with("From ")) continue;
    char name[32];
    std::snprintf(name, sizeof name, "generated-%03d.eml", written++);
    std::ofstream(folder / name, std::ios::binary) << mail;
  }
  return platform::ListFiles(folder.string() + "/");
}

// The tokens of every analysis in the log, in order (UTF-8 as the tool prints them).
std::vector<std::vector<std::string>> LoggedTokens(const std::string& log) {
  static const std::regex token(R"(^\d{4}/\d\d/\d\d \d{1,2}:\d\d:\d\d \[db Reg\]Token\[\d+\] (.*)$)");
  std::vector<std::vector<std::string>> analyses;
  for (const auto& line : SplitLines(log)) {
    std::smatch m;
    if (line.find(" [db Reg]Start!") != std::string::npos)
      analyses.emplace_back();
    else if (!analyses.empty() && std::regex_match(line, m, token))
      analyses.back().push_back(platform::Cp932ToUtf8(m[1]));
  }
  return analyses;
}

std::vector<std::string> ToolTokens(const std::string& mailFile) {
  const std::string out = test::RunSparrelTool({"tokens", mailFile});
  const auto at = out.find("\n== tokens (");
  if (at == std::string::npos) return {"(no token list) " + out};
  return SplitLines(out.substr(out.find('\n', at + 1) + 1));
}

TEST(ToolThroughHost, TokensOfHostileMailsAreThePluginsTokens) {
  if (!test::SparrelToolBuilt()) GTEST_SKIP() << "sparrel-tool not built";
  test::SimSession sim;
  sim.PrepareStartedPlugin("DeadorAlive=Morwen\r\nNoFilter=True\r\n[Debug]\r\nLogging=True\r\n");
  const fs::path folder = fs::path(sim.Data()) / "hostile";
  const auto files = WriteHostileMails(folder);
  ASSERT_GE(files.size(), 101u);

  std::string script = "retrieve " + folder.string() + "\n";
  for (std::size_t i = 1; i <= files.size(); ++i) {
    char line[96];
    std::snprintf(line, sizeof line, " --select inbox/%08zu.eml\n", i);
    script += "run '選択中のメールをSpa&m判定(テスト)する'" + std::string(line);
  }
  const std::string scriptFile = (fs::path(sim.Data()) / "judge.txt").string();
  std::ofstream(scriptFile, std::ios::binary) << script;
  sim.Run("script " + scriptFile);

  const auto plugin = LoggedTokens(test::SimSession::Read(sim.PluginFile("Sparrel.log")));
  ASSERT_EQ(plugin.size(), files.size());
  int differing = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const auto tool = ToolTokens((folder / files[i]).string());
    EXPECT_EQ(tool, plugin[i]) << files[i];
    differing += tool != plugin[i];
  }
  EXPECT_EQ(differing, 0);
}

}  // namespace
}  // namespace sparrel
