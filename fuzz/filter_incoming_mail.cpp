// libFuzzer target: filter_fuzz::IncomingMail, the filter callback as the
// mail client calls it (both calls of a spam verdict).
#include <cstdlib>
#include <string>

#include "fuzz/filter_entry_points.hpp"
#include "plugin/bayes/learning.hpp"
#include "tools/sparrel-tool/standalone.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char tmpl[] = "/tmp/sparrel-fuzz-XXXXXX";
  const char* dir = ::mkdtemp(tmpl);
  if (!dir) std::abort();
  const std::string folder = std::string(dir) + "/";
  static sparrel::offline::Standalone standalone(folder);
  sparrel::State().pluginFolder = folder;
  filter_fuzz::PrepareFilterLists();
  // A little training, so that the classifier's verdicts are reached too.
  sparrel::RegisterTokens(true, "Subject: x\r\n\r\nHello,\r\njackpot casino winnings\r\n", true, false);
  sparrel::RegisterTokens(true, "Subject: x\r\n\r\nHello,\r\nagenda minutes budget\r\n", false, false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!filter_fuzz::IncomingMail(data, size)) __builtin_trap();
  return 0;
}
