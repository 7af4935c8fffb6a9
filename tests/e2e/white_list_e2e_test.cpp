/*
 * Runs the plug-in inside kestrix-sim and checks what its white-list features write. It covers the
 * Sparrel.whi mail white list after the From-address command, after sending a mail, and when a
 * send causes the plug-in's first start, and the Sparrel.ult host list after URL extraction. Each
 * test has its own SimSession, drives it with retrieve, send or run commands, and reads the files
 * back with PluginText. Only the first-start test leaves out PrepareStartedPlugin, so there the
 * send is what starts the plug-in.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "sim_session.hpp"

namespace sparrel {
namespace {

TEST(WhiteListThroughHost, FromItemAddsTheSenderWithTheSubjectAsNote) {
  test::SimSession sim;
  sim.PrepareStartedPlugin();
  sim.Run("retrieve " SPARREL_SAMPLES "/01-ham-meeting.eml");
  // The one retrieved mail is stored as inbox/00000001.eml, and --select makes it the mail the
  // command works on.
  const std::string out = sim.Run("run 'Fromメールアドレスを追加する(&W)' --select inbox/00000001.eml");
  const std::string list = sim.PluginText("Sparrel.whi");
  EXPECT_NE(list.find("alice@example.org"), std::string::npos) << out << list;
  EXPECT_NE(list.find("planning meeting"), std::string::npos) << list;
}

TEST(WhiteListThroughHost, SentMailAddsCcAndBccButNeverTheOwnAddress) {
  test::SimSession sim;
  sim.PrepareStartedPlugin();
  const std::string mail = sim.Data() + "/outgoing.eml";
  // The sender's own address also stands in Cc, so the test shows it is kept out even where it
  // appears among the recipients, not merely absent from To.
  std::ofstream(mail, std::ios::binary) << "From: user@example.com\r\nTo: bob@example.net\r\n"
                                           "Cc: carol@example.net, user@example.com\r\nBcc: dave@example.net\r\n"
                                           "Subject: hello\r\n\r\nbody\r\n";
  sim.Run("send " + mail);
  const std::string list = sim.PluginText("Sparrel.whi");
  for (const char* address : {"bob@example.net", "carol@example.net", "dave@example.net"})
    EXPECT_NE(list.find(address), std::string::npos) << address << "\n" << list;
  EXPECT_EQ(list.find("user@example.com"), std::string::npos) << list;
}

// A mail sent during the very first start (the lists are not read then)
// adds to the stored mail white list instead of replacing it.
TEST(WhiteListThroughHost, MailSentDuringTheFirstStartKeepsTheStoredList) {
  test::SimSession sim;
  // This row is written before the plug-in has ever started; the Sparrel.ini check below shows
  // that the send was that first start.
  std::ofstream(sim.PluginFile("Sparrel.whi"), std::ios::binary) << "1,old@example.org,note\r\n";
  const std::string mail = sim.Data() + "/outgoing.eml";
  std::ofstream(mail, std::ios::binary) << "From: user@example.com\r\nTo: bob@example.net\r\nSubject: hi\r\n\r\nbody\r\n";
  sim.Run("send " + mail);
  ASSERT_TRUE(std::filesystem::exists(sim.PluginFile("Sparrel.ini")));  // it was the first start
  const std::string list = sim.PluginText("Sparrel.whi");
  EXPECT_NE(list.find("old@example.org"), std::string::npos) << list;
  EXPECT_NE(list.find("bob@example.net"), std::string::npos) << list;
}

TEST(WhiteListThroughHost, UrlExtractionWritesSortedHostNames) {
  test::SimSession sim;
  sim.PrepareStartedPlugin();
  sim.Run("retrieve " SPARREL_SAMPLES "/02-spam-pills.eml " SPARREL_SAMPLES "/12-spam-phishing.eml");
  sim.Run("run '複数選択中のメールのURLを抽出(&T)' --select all");
  const std::string hosts = sim.PluginText("Sparrel.ult");
  ASSERT_FALSE(hosts.empty());
  std::vector<std::string> lines;
  std::istringstream in(hosts);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // std::is_sorted compares with operator<, a byte-wise order. The ASSERT_FALSE above matters
  // because an empty list would count as sorted.
  EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end())) << hosts;
}

}  // namespace
}  // namespace sparrel
