// The plug-in library exports exactly what the mail client calls: the load
// and unload entries, the KXC_ callbacks and the exported entry points.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

#include "plugin/host/kxa.h"

namespace sparrel {
namespace {

std::set<std::string> DynamicSymbols(const std::string& library) {
  std::string out;
  if (FILE* p = ::popen(("nm -D --defined-only '" + library + "' 2>/dev/null").c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  std::set<std::string> names;
  std::istringstream lines(out);
  for (std::string address, type, name; lines >> address >> type >> name;) names.insert(name);
  return names;
}

TEST(Exports, OnlyWhatTheMailClientCalls) {
  std::set<std::string> expected = {
      "CmdSpam", "CmdCheckSend", "CmdCheck", "CmdSendSpamCop", "CmdSendEtc", "CmdAutoLearn",
      "CmdBayesCheck", "CmdSCheck", "CmdWhiteLearn", "CmdSpamLearn", "CmdWhiteListAddMailFrom",
      "KxaDisplayName", "KxaDataFolder", "KxaCurrentMailFolder", "KxaSetHeader", "KxaCommand",
      "KxaISO_2022_JP", "KxaComposeMail"};
#define SPARREL_CALLBACK_NAME(ret, name, args) expected.insert(#name);
  KXC_CALLBACKS(SPARREL_CALLBACK_NAME)  // PlugInLoad, PlugInUnload and the KXC_ callbacks
#undef SPARREL_CALLBACK_NAME
  ASSERT_EQ(expected.size(), 36u);
  EXPECT_EQ(DynamicSymbols(std::string(SPARREL_BIN_DIR) + "/PlugIns/libsparrel.so"), expected);
}

}  // namespace
}  // namespace sparrel
