// The incoming filter through kestrix-sim: the plug-in loaded by the mail
// client, every message of a retrieval called as the mail client calls it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "sim_session.hpp"
#include "tests/support/list_server_process.hpp"
#include "tests/support/test_server.hpp"

namespace sparrel {
namespace {

// One line of `retrieve`: the sample file, the folder the mail went to and the lines the plug-in added.
struct Retrieved {
  std::string folder, lines;
};

// Runs `retrieve` on `paths` and answers the outcome per mail, in retrieval order.
std::vector<Retrieved> Retrieve(const test::SimSession& sim, const std::string& paths, std::string* output = nullptr) {
  const std::string out = sim.Run("retrieve " + paths);
  if (output) *output = out;
  std::vector<Retrieved> mails;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with("Main.mb\\")) continue;
    // mail ID, folder, source file, the added lines (and where it was forwarded)
    const auto tab1 = line.find('\t'), tab2 = line.find('\t', tab1 + 1), tab3 = line.find('\t', tab2 + 1);
    mails.push_back({line.substr(tab1 + 1, tab2 - tab1 - 1), tab3 == std::string::npos ? "" : line.substr(tab3 + 1)});
  }
  return mails;
}

// The user's lists as the main job has them: a white-listed sender, .cn
// rejected, a blocked web host; X-Spam-Flag honoured, the URL list on.
void WriteLists(const test::SimSession& sim) {
  sim.AppendSettings("[Set]\r\nXSpamFlag=True\r\nURLBLOn=True\r\n[Debug]\r\nLogging=True\r\n");
  std::ofstream(sim.PluginFile("Sparrel.whi"), std::ios::binary) << "1,alice@example.org,sample\r\n";
  std::ofstream(sim.PluginFile("Sparrel.ulb"), std::ios::binary) << "work-from-home.example\r\n";
  std::ofstream(sim.PluginFile("Sparrel.tld"), std::ios::binary) << "[Tld]\r\nCount=262\r\n47=1\r\n";  // .cn
}
void PrepareLists(const test::SimSession& sim) {
  sim.PrepareStartedPlugin();
  WriteLists(sim);
}

// The classifier learns the training set through the plug-in's commands for selected mails.
void Train(const test::SimSession& sim) {
  for (const std::string kind : {"spam", "clean"}) {
    const auto folder = std::filesystem::path(sim.Data()) / "Main.mb" / ("Training-" + kind);
    std::filesystem::create_directories(folder);
    for (const auto& f : std::filesystem::directory_iterator(std::string(SPARREL_TRAINING) + "/" + kind))
      std::filesystem::copy_file(f.path(), folder / f.path().filename());
  }
  sim.Run("run '複数選択中のメールをSpam学習(&U)' --select all --folder Main.mb/Training-spam");
  sim.Run("run '複数選択中のメールをClean学習(&V)' --select all --folder Main.mb/Training-clean");
}

std::string Sample(const std::string& name) { return std::string(SPARREL_SAMPLES) + "/" + name; }

TEST(FilterThroughHost, EachVerdictKindEndsInItsFolderWithItsLines) {
  test::SimSession sim;
  PrepareLists(sim);
  Train(sim);
  struct Case {
    const char* sample;
    const char* folder;
    const char* lines;
    const char* logLine;
  };
  const Case cases[] = {
      {"01-ham-meeting.eml", "Main.mb\\!!!!Inbox\\", "X-Sparrel-Result: white",
       " [BFilter]WhiteList Hit! is From:alice@example.org"},
      {"03-ham-invoice.eml", "Main.mb\\!!!!Inbox\\", "X-Sparrel-Result: none", " [BFilter]BayesResult 0.00999999977648258"},
      {"04-spam-lottery.eml", "Main.mb\\!Trash\\", "X-Sparrel-Result: spam X-Sparrel-BayesResult: 1",
       " [BFilter]Bayes Hit!"},
      {"06-jp-unsolicited-ad.eml", "Main.mb\\!Trash\\", "X-Sparrel-Result: spam X-Sparrel-Comment: MISHOUDAKU",
       " [BFilter]Hit! Un-consenting Mail."},
      {"07-spam-multipart-html.eml", "Main.mb\\!Trash\\",
       "X-Sparrel-Result: spam X-Sparrel-BLURL: work-from-home.example", " [BFilter]URLBL Hit!"},
      {"09-spam-flagged.eml", "Main.mb\\!!!!Inbox\\", "X-Sparrel-Result: already",
       " [BFilter]X-Spam-Flag:YES Find! & Exit..."},
      {"13-spam-tld.eml", "Main.mb\\!Trash\\",
       "X-Sparrel-Result: spam X-Sparrel-TLD: .cn  -  China X-Sparrel-Learn: spam X-Sparrel-Comment: AUTO-LEARN",
       " [BFilter]TLD Bingo!"},
  };
  std::string paths;
  for (const auto& c : cases) paths += " " + Sample(c.sample);
  std::string out;
  const auto mails = Retrieve(sim, paths, &out);
  ASSERT_EQ(mails.size(), std::size(cases)) << out;
  const std::string log = sim.PluginText("Sparrel.log");
  for (std::size_t i = 0; i < mails.size(); ++i) {
    SCOPED_TRACE(cases[i].sample);
    EXPECT_EQ(mails[i].folder, cases[i].folder);
    EXPECT_EQ(mails[i].lines, cases[i].lines);
    EXPECT_NE(log.find(std::string(cases[i].logLine) + "\r\n"), std::string::npos) << log;
  }
  EXPECT_NE(out.find("retrieved 7 of 7 messages"), std::string::npos) << out;
}

TEST(FilterThroughHost, SecondCallMovesAsTheSettingsSay) {
  struct Case {
    const char* settings;
    const char* folder;
  };
  const Case cases[] = {
      {"MailOpe=Trash\r\n", "Main.mb\\!Trash\\"},
      {"MailOpe=Sel\r\nSelFol=\\Spam\\Ads\\\r\n", "Main.mb\\Spam\\Ads\\"},
      {"NoMoveFolder=True\r\n", "Main.mb\\!!!!Inbox\\"},
      {"MailOpe=Elsewhere\r\n", "Main.mb\\!!!!Inbox\\"},  // an unknown choice ends like no move
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.settings);
    test::SimSession sim;
    sim.PrepareStartedPlugin(std::string("[Set]\r\n") + c.settings);
    std::string out;
    const auto mails = Retrieve(sim, Sample("06-jp-unsolicited-ad.eml"), &out);
    ASSERT_EQ(mails.size(), 1u) << out;
    EXPECT_EQ(mails[0].folder, c.folder);
    EXPECT_EQ(mails[0].lines, "X-Sparrel-Result: spam X-Sparrel-Comment: MISHOUDAKU");
    EXPECT_EQ(out.find("still asking"), std::string::npos) << out;
  }
}

// Every message ends after at most two calls with one result line: the
// header markers, and a spam verdict whose move has no known destination.
TEST(FilterThroughHost, EveryMessageEndsWithOneResultLine) {
  test::SimSession sim;
  sim.PrepareStartedPlugin("[Set]\r\nXSpamFlag=True\r\nMailOpe=Elsewhere\r\n");
  const auto marked = std::filesystem::path(sim.Data()) / "own-marker.eml";
  std::ofstream(marked, std::ios::binary) << "X-Mailer-Plugin: Sparrel for Kestrix!2 Ver.2.068\r\n"
                                             "Received: from a ([203.0.113.9]) by b\r\nFrom: a@example.net\r\n"
                                             "Subject: composed here\r\n\r\nbody\r\n";
  const std::string paths = marked.string() + " " + Sample("09-spam-flagged.eml") + " " + Sample("06-jp-unsolicited-ad.eml");
  std::string out;
  const std::string verbose = sim.Run("--verbose retrieve " + paths);
  EXPECT_EQ(verbose.find("still asking"), std::string::npos) << verbose;
  // Three messages, the spam verdict twice: four calls.
  std::size_t calls = 0;
  for (auto at = verbose.find("KXC_OnBeforeFilter("); at != std::string::npos; at = verbose.find("KXC_OnBeforeFilter(", at + 1))
    ++calls;
  EXPECT_EQ(calls, 4u) << verbose;
  for (const char* mail : {"inbox/00000001.eml", "inbox/00000002.eml", "inbox/00000003.eml"}) {
    const std::string shown = sim.Run(std::string("show ") + mail);
    std::size_t results = 0;
    for (auto at = shown.find("X-Sparrel-Result:"); at != std::string::npos; at = shown.find("X-Sparrel-Result:", at + 1))
      ++results;
    EXPECT_EQ(results, 1u) << shown;
  }
}

// The block list the filter uses is the one downloaded from a live list
// server at start: a listed sender is spam, a white-listed sender through a
// listed relay is grey, stays in the inbox and is not counted as spam.
TEST(FilterThroughHost, DownloadedBlockListMarksBlockedAndGreyAddresses) {
  test::SimSession sim;
  test::ListServerProcess server("203.0.113.77\n203.0.113.200\n");
  // After the first start the plug-in is pointed at the server and downloads at every start.
  sim.Run("tick 0");
  WriteLists(sim);
  sim.AppendSettings("[Set]\r\nWakeOn=On\r\n[Debug]\r\nVersionPageURL=" + server.VersionPageUrl() +
                     "\r\nCheckRequestHost=" + server.HostAndPort() + "\r\n");
  std::string out;
  const auto mails = Retrieve(sim, Sample("02-spam-pills.eml") + " " + Sample("14-white-grey.eml"), &out);
  ASSERT_EQ(mails.size(), 2u) << out;
  EXPECT_EQ(mails[0].folder, "Main.mb\\!Trash\\");
  EXPECT_TRUE(mails[0].lines.starts_with("X-Sparrel-Result: spam X-Sparrel-BLIP: 203.0.113.77")) << mails[0].lines;
  EXPECT_EQ(mails[1].folder, "Main.mb\\!!!!Inbox\\");
  EXPECT_EQ(mails[1].lines, "X-Sparrel-Result: white X-Sparrel-GreyIP:203.0.113.200");
  const std::string log = sim.PluginText("Sparrel.log");
  for (const char* line : {" [ListCreate]List OK is 2", " [BFilter]List OK", " [BFilter]Grey IP is 203.0.113.200",
                           " [FinishRetrive]OK RcvCount:1:SpamCount:1"})  // the moved spam counted once
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  // One snapshot for the whole retrieval.
  EXPECT_EQ(log.find(" [BFilter]List OK"), log.rfind(" [BFilter]List OK"));
}

// The Combz mode posts its report to the Combz host of the settings (here a
// server of the test's own) and moves or forwards the mail by the reply.
TEST(FilterThroughHost, CombzModeReportsToTheCombzHost) {
  struct Case {
    const char* reply;
    const char* comment;
    const char* folder;
    const char* forwarded;
  };
  const Case cases[] = {
      {"Result: Success", "COMBZ-REPORT", "Main.mb\\!!!!Inbox\\scheck\\", ""},
      {"busy, try later", "COMBZ-REPORT-ERROR", "Main.mb\\!!!!Inbox\\", "forwarded to errors@combz.example"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    test::TestServer combz;
    std::string form;
    combz.server.Post("/scheck/result.php", [&](const httplib::Request& request, httplib::Response& response) {
      form = request.body;
      response.set_content(c.reply, "text/html");
    });
    combz.Start();
    test::SimSession sim;
    sim.PrepareStartedPlugin("[Set]\r\nCombzFlag=Velko\r\n[Combz]\r\nscheck=scheck@combz.example\r\n"
                             "scheckerr=errors@combz.example\r\n[Debug]\r\nCombzHost=127.0.0.1:" +
                             std::to_string(combz.Port()) + "\r\n");
    const auto mail = std::filesystem::path(sim.Data()) / "combz.eml";
    std::ofstream(mail, std::ios::binary) << "Received: from a ([203.0.113.9]) by b\r\n"
                                             "From: Checker <scheck@combz.example>\r\nX-CombzmailUid: 4711\r\n"
                                             "Subject: check\r\n\r\njackpot casino bonus\r\n";
    std::string out;
    const auto mails = Retrieve(sim, mail.string(), &out);
    ASSERT_EQ(mails.size(), 1u) << out;
    EXPECT_EQ(form.rfind("result=", 0), 0u) << form;
    EXPECT_NE(form.find("&uid=4711&word1="), std::string::npos) << form;
    EXPECT_NE(mails[0].lines.find(std::string("X-Sparrel-Comment: ") + c.comment), std::string::npos) << out;
    EXPECT_EQ(mails[0].folder, c.folder) << out;
    EXPECT_EQ(out.find("forwarded to") != std::string::npos, *c.forwarded != '\0') << out;
    if (*c.forwarded) {
      EXPECT_NE(out.find(c.forwarded), std::string::npos) << out;
    }
  }
}

TEST(FilterThroughHost, ProfileEndsEveryLineSoAddedLinesStayTheirOwn) {
  test::SimSession sim;
  sim.PrepareStartedPlugin();
  sim.Run("tick 1");
  const std::string ini = test::SimSession::Read(sim.PluginFile("Sparrel.ini"));
  ASSERT_FALSE(ini.empty());
  EXPECT_TRUE(ini.ends_with("\r\n"));
  sim.AppendSettings("[Debug]\r\nLogging=True\r\n");
  sim.Run("tick 1");
  EXPECT_FALSE(test::SimSession::Read(sim.PluginFile("Sparrel.log")).empty());
}

}  // namespace
}  // namespace sparrel
