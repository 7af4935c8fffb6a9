/*
 * End-to-end tests of the plug-in's learning commands, run through kestrix-sim. Each test writes
 * synthetic mails, retrieves them into the simulated inbox and then runs the plug-in's menu
 * commands with inbox IDs selected. Retrieval must come first, because the IDs name the retrieved
 * mails by their arrival order. The tests then check the database files, the mail counters in
 * Sparrel.ini and the verdicts shown by the plug-in or by sparrel-tool. Several commands can be
 * batched into one session so the plug-in starts only once.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/profile.hpp"
#include "sim_session.hpp"
#include "tests/support/sparrel_tool.hpp"

namespace sparrel {
namespace {

// `received` is put in front of the headers as it is, so it must end in CRLF; left empty, the mail
// has no Received line.
std::string Mail(const std::string& from, const std::string& subject, const std::string& body,
                 const std::string& received = "") {
  return received + "From: " + from + "\r\nTo: user@example.com\r\nSubject: " + subject +
         "\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\n" + body + "\r\n";
}

// `n` spam and `n` clean mails written to `folder`, spam first in file-name
// order; answers the spam mails' files.
std::vector<std::filesystem::path> WriteCorpus(const std::filesystem::path& folder, int n = 20) {
  // Spam files are named aNN and clean files bNN. With n=20, a00–a19 sort before b00–b19, so a
  // retrieval in name order gives inbox IDs 1–20 to spam and 21–40 to clean.
  std::filesystem::create_directories(folder);
  const char* spamWords[] = {"viagra pharmacy discount", "casino jackpot bonus", "lottery winner claim",
                             "cheap replica watches", "mortgage refinance offer"};
  const char* hamWords[] = {"meeting agenda minutes", "project schedule review", "quarterly budget figures",
                            "holiday team dinner", "release notes draft"};
  std::vector<std::filesystem::path> spam;
  // Word sets cycle with i % 5, so the first five spam files each use a different set.
  for (int i = 0; i < n; ++i) {
    char name[32];
    // The two-digit padding keeps name order equal to numeric order up to n=100; a100.eml would
    // sort between a10.eml and a11.eml.
    std::snprintf(name, sizeof name, "a%02d.eml", i);
    spam.push_back(folder / name);
    std::ofstream(spam.back(), std::ios::binary)
        << Mail("deals" + std::to_string(i) + "@promo.example", std::string("Amazing ") + spamWords[i % 5],
                std::string("Buy now ") + spamWords[i % 5] + " unbelievable prices click here limited offer");
    std::snprintf(name, sizeof name, "b%02d.eml", i);
    std::ofstream(folder / name, std::ios::binary)
        << Mail("colleague" + std::to_string(i) + "@example.org", std::string("Re: ") + hamWords[i % 5],
                std::string("Hello, attached are the ") + hamWords[i % 5] + " we discussed yesterday regards");
  }
  return spam;
}

// Each ID gets a leading space so the result can follow "--select" directly. For example, Ids(1,
// 2) gives " inbox/00000001.eml inbox/00000002.eml", and first > last gives an empty string.
std::string Ids(int first, int last) {
  std::string ids;
  for (int i = first; i <= last; ++i) {
    char id[48];
    std::snprintf(id, sizeof id, " inbox/%08d.eml", i);
    ids += id;
  }
  return ids;
}

TEST(LearningThroughHost, LearnSelectedMailsThenTestJudgement) {
  test::SimSession sim;
  sim.PrepareStartedPlugin();
  const auto corpus = std::filesystem::path(sim.Data()) / "corpus";
  WriteCorpus(corpus);
  sim.Run("retrieve " + corpus.string());
  // Given the name order of WriteCorpus, IDs 1–20 are the spam files and 21–40 the clean ones.
  sim.Run("run '複数選択中のメールをSpam学習(&U)' --select" + Ids(1, 20));
  sim.Run("run '複数選択中のメールをClean学習(&V)' --select" + Ids(21, 40));

  const auto spm = std::filesystem::file_size(sim.PluginFile("Sparrel.spm"));
  const auto cln = std::filesystem::file_size(sim.PluginFile("Sparrel.cln"));
  EXPECT_GT(spm, 0u);
  EXPECT_GT(cln, 0u);
  // Both databases must be non-empty whole multiples of 27 bytes.
  EXPECT_EQ(spm % 27, 0u);
  EXPECT_EQ(cln % 27, 0u);
  const auto ini = platform::Profile::Load(sim.PluginFile("Sparrel.ini"));
  EXPECT_EQ(ini.Get("Set", "SpamMailCount", ""), "20");
  EXPECT_EQ(ini.Get("Set", "WhiteMailCount", ""), "20");

  const auto fresh = std::filesystem::path(sim.Data()) / "fresh.eml";
  std::ofstream(fresh, std::ios::binary)
      << Mail("winner@promo.example", "Amazing casino jackpot bonus", "Buy now casino jackpot bonus click here");
  sim.Run("retrieve " + fresh.string());
  // The fresh mail follows the 40 corpus mails in the same inbox, so it is number 41.
  const std::string out = sim.Run("run '選択中のメールをSpa&m判定(テスト)する' --select inbox/00000041.eml");
  const auto score = out.find("ベイズ計算値：");
  ASSERT_NE(score, std::string::npos) << out;
  EXPECT_NE(out.find("ベイズ計算によりSpamメールと判定されました。", score), std::string::npos) << out;
}

// The score sparrel-tool gives a mail file with the plug-in's databases.
double ToolScore(const test::SimSession& sim, const std::filesystem::path& mail) {
  // An empty name gives the plug-in folder itself.
  const std::string out = test::RunSparrelTool({"score", mail.string(), "--plugin-folder", sim.PluginFile("")});
  // Only the last "\nscore " line counts; the offset of 7 skips that prefix to reach the number.
  const auto at = out.rfind("\nscore ");
  if (at == std::string::npos) {
    ADD_FAILURE() << out;
    // The -1 also fails the callers' checks of a score of at least 0.9.
    return -1;
  }
  return std::strtod(out.c_str() + at + 7, nullptr);
}

// Runs `lines` as one session of the mail client (each start of the plug-in
// costs more than the commands).
std::string RunScript(const test::SimSession& sim, const std::string& lines) {
  // Every call overwrites the same script file.
  const auto script = std::filesystem::path(sim.Data()) / "script.txt";
  std::ofstream(script, std::ios::binary) << lines;
  return sim.Run("script " + script.string());
}

std::size_t Occurrences(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  // The search resumes one character after each match, so overlapping matches are counted too.
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The reported case: after learning, the classifier judges a clean mail
// spam; it was never learned, so correcting it must leave the spam learned
// before caught with the scores it had.
TEST(LearningThroughHost, CorrectingACleanMailKeepsLearnedSpamCaught) {
  if (!test::SparrelToolBuilt()) GTEST_SKIP() << "sparrel-tool is not built";
  test::SimSession sim;
  sim.PrepareStartedPlugin();
  const auto corpus = std::filesystem::path(sim.Data()) / "corpus";
  // With 30 of each kind, spam gets IDs 1–30 and clean 31–60.
  const auto spam = WriteCorpus(corpus, 30);
  RunScript(sim, "retrieve " + corpus.string() + "\nrun '複数選択中のメールをSpam学習(&U)' --select" + Ids(1, 30) +
                     "\nrun '複数選択中のメールをClean学習(&V)' --select" + Ids(31, 60) + "\n");
  std::vector<double> before;
  // These five spam files cover all five word sets.
  for (int i = 0; i < 5; ++i) before.push_back(ToolScore(sim, spam[i]));  // one of each kind
  for (double score : before) ASSERT_GE(score, 0.9);
  const auto spm = std::filesystem::file_size(sim.PluginFile("Sparrel.spm"));

  // A colleague's mail about a casino offer, from a public address: the
  // classifier judges it spam and moves it; it is not learned.
  const auto clean = std::filesystem::path(sim.Data()) / "clean.eml";
  std::ofstream(clean, std::ios::binary) << Mail("colleague1@example.org", "Amazing casino jackpot bonus",
                                                 "Buy now casino jackpot bonus unbelievable prices click here",
                                                 "Received: from a ([203.0.113.9]) by b\r\n");
  const std::string out =
      RunScript(sim, "retrieve " + clean.string() + "\nrun 'プラグインのSpam判定を訂正する(&Z)' --select trash/00000001.eml\n");
  // The verdict is just the retrieve line for that trash entry, which carries the header lines the
  // plug-in added.
  const auto line = out.find("Main.mb\\!Trash\\00000001.eml");
  ASSERT_NE(line, std::string::npos) << out;
  const std::string verdict = out.substr(line, out.find('\n', line) - line);
  EXPECT_NE(verdict.find("X-Sparrel-BayesResult:"), std::string::npos) << verdict;
  EXPECT_EQ(verdict.find("X-Sparrel-Learn"), std::string::npos) << verdict;
  EXPECT_NE(out.find("ベイジアンClean学習を行いました。"), std::string::npos) << out;

  // Learned as clean only: nothing was taken from the spam database.
  const auto ini = platform::Profile::Load(sim.PluginFile("Sparrel.ini"));
  EXPECT_EQ(ini.Get("Set", "SpamMailCount", ""), "30");
  // 30 learned clean mails plus the corrected one make 31.
  EXPECT_EQ(ini.Get("Set", "WhiteMailCount", ""), "31");
  // The spam database keeps exactly its size, showing the correction only added clean data.
  EXPECT_EQ(std::filesystem::file_size(sim.PluginFile("Sparrel.spm")), spm);
  for (int i = 0; i < 5; ++i) {
    const double after = ToolScore(sim, spam[i]);
    EXPECT_GE(after, 0.9) << spam[i];
    EXPECT_NEAR(after, before[i], 0.01) << spam[i];
  }
}

// The learning commands with no mail chosen refuse and count nothing.
TEST(LearningThroughHost, LearningWithNoMailSelectedChangesNothing) {
  test::SimSession sim;
  sim.PrepareStartedPlugin();
  const auto mail = std::filesystem::path(sim.Data()) / "one.eml";
  std::ofstream(mail, std::ios::binary) << Mail("a@example.org", "hello", "some words to learn");
  // The two single-selection commands each learn mail 1 once, which is why both counters read 1
  // afterwards.
  RunScript(sim, "retrieve " + mail.string() +
                     "\nrun '選択中のメールをSpam学習(&Z)' --select inbox/00000001.eml"
                     "\nrun '選択中のメールをClean学習(&W)' --select inbox/00000001.eml\n");
  const std::string spm = test::SimSession::Read(sim.PluginFile("Sparrel.spm"));
  const std::string cln = test::SimSession::Read(sim.PluginFile("Sparrel.cln"));
  const char* items[] = {"選択中のメールをSpam学習(&Z)", "選択中のメールをClean学習(&W)", "複数選択中のメールをSpam学習(&U)",
                         "複数選択中のメールをClean学習(&V)", "選択中のメールをSpam学習データベースより削除(&Y)",
                         "選択中のメールをClean学習データベースより削除(&X)"};
  std::string lines;
  // These runs have no --select, so every command finds no mail chosen.
  for (const char* item : items) lines += std::string("run '") + item + "'\n";
  const std::string out = RunScript(sim, lines);
  // One refusal message is expected for each of the six commands.
  EXPECT_EQ(Occurrences(out, "メールが選択されていません。"), std::size(items)) << out;
  EXPECT_EQ(out.find("学習しました"), std::string::npos) << out;
  EXPECT_EQ(test::SimSession::Read(sim.PluginFile("Sparrel.spm")), spm);
  EXPECT_EQ(test::SimSession::Read(sim.PluginFile("Sparrel.cln")), cln);
  const auto counts = platform::Profile::Load(sim.PluginFile("Sparrel.ini"));
  EXPECT_EQ(counts.Get("Set", "SpamMailCount", ""), "1");
  EXPECT_EQ(counts.Get("Set", "WhiteMailCount", ""), "1");
}

}  // namespace
}  // namespace sparrel
