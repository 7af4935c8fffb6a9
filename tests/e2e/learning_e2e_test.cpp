#include <gtest/gtest.h>

#include <filesystem>

#include "platform/profile.hpp"
#include "sim_session.hpp"

namespace sparrel {
namespace {

std::string Mail(const std::string& from, const std::string& subject, const std::string& body) {
  return "From: " + from + "\r\nTo: user@example.com\r\nSubject: " + subject +
         "\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=us-ascii\r\n\r\n" + body + "\r\n";
}

// 20 spam and 20 clean mails written to `folder`, spam first in file-name order.
void WriteCorpus(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  const char* spamWords[] = {"viagra pharmacy discount", "casino jackpot bonus", "lottery winner claim",
                             "cheap replica watches", "mortgage refinance offer"};
  const char* hamWords[] = {"meeting agenda minutes", "project schedule review", "quarterly budget figures",
                            "holiday team dinner", "release notes draft"};
  for (int i = 0; i < 20; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "a%02d.eml", i);
    std::ofstream(folder / name, std::ios::binary)
        << Mail("deals" + std::to_string(i) + "@promo.example", std::string("Amazing ") + spamWords[i % 5],
                std::string("Buy now ") + spamWords[i % 5] + " unbelievable prices click here limited offer");
    std::snprintf(name, sizeof name, "b%02d.eml", i);
    std::ofstream(folder / name, std::ios::binary)
        << Mail("colleague" + std::to_string(i) + "@example.org", std::string("Re: ") + hamWords[i % 5],
                std::string("Hello, attached are the ") + hamWords[i % 5] + " we discussed yesterday regards");
  }
}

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
  sim.Run("run '複数選択中のメールをSpam学習(&U)' --select" + Ids(1, 20));
  sim.Run("run '複数選択中のメールをClean学習(&V)' --select" + Ids(21, 40));

  const auto spm = std::filesystem::file_size(sim.PluginFile("Sparrel.spm"));
  const auto cln = std::filesystem::file_size(sim.PluginFile("Sparrel.cln"));
  EXPECT_GT(spm, 0u);
  EXPECT_GT(cln, 0u);
  EXPECT_EQ(spm % 27, 0u);
  EXPECT_EQ(cln % 27, 0u);
  const auto ini = platform::Profile::Load(sim.PluginFile("Sparrel.ini"));
  EXPECT_EQ(ini.Get("Set", "SpamMailCount", ""), "20");
  EXPECT_EQ(ini.Get("Set", "WhiteMailCount", ""), "20");

  const auto fresh = std::filesystem::path(sim.Data()) / "fresh.eml";
  std::ofstream(fresh, std::ios::binary)
      << Mail("winner@promo.example", "Amazing casino jackpot bonus", "Buy now casino jackpot bonus click here");
  sim.Run("retrieve " + fresh.string());
  const std::string out = sim.Run("run '選択中のメールをSpa&m判定(テスト)する' --select inbox/00000041.eml");
  const auto score = out.find("ベイズ計算値：");
  ASSERT_NE(score, std::string::npos) << out;
  EXPECT_NE(out.find("ベイズ計算によりSpamメールと判定されました。", score), std::string::npos) << out;
}

}  // namespace
}  // namespace sparrel
