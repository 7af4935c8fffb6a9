#include <gtest/gtest.h>

#include <filesystem>

#include "sim_session.hpp"

namespace sparrel {
namespace {

// Commands and ticks that arrive while a long command pumps the message
// queue meet the dispatcher's and the tick's guards.
TEST(GuardsThroughHost, EventsQueuedDuringALongCommandAreRefused) {
  test::SimSession sim;
  sim.PrepareStartedPlugin("[Debug]\r\nLogging=True\r\n");
  sim.Run("retrieve " SPARREL_SAMPLES "/01-ham-meeting.eml " SPARREL_SAMPLES "/02-spam-pills.eml");
  const std::string script = sim.Data() + "/guards.txt";
  std::ofstream(script, std::ios::binary)
      << "queue run 'Fromメールアドレスを追加する(&W)' --select inbox/00000001.eml\n"
         "run '複数選択中のメールをSpam学習(&U)' --select inbox/00000002.eml\n";
  const std::string out = sim.Run("script " + script);
  const std::string log = sim.PluginText("Sparrel.log");
  EXPECT_NE(log.find(" [CmdProc]Busy3..."), std::string::npos) << out << log;
  EXPECT_FALSE(std::filesystem::exists(sim.PluginFile("Sparrel.whi")));
  EXPECT_NE(log.find(" [CmdProc]Spam List Add(Mail)"), std::string::npos);
}

}  // namespace
}  // namespace sparrel
