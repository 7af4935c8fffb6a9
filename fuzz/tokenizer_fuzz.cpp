// libFuzzer target for the tokenizer: see fuzz/CMakeLists.txt for the build
// and tokenizer_fuzz_entry.hpp for what one input exercises.
#include <cstdlib>
#include <string>

#include "fuzz/tokenizer_fuzz_entry.hpp"
#include "plugin/core/process_state.hpp"
#include "tools/sparrel-tool/standalone.hpp"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char tmpl[] = "/tmp/sparrel-fuzz-XXXXXX";
  const char* dir = ::mkdtemp(tmpl);
  if (!dir) std::abort();
  const std::string folder = std::string(dir) + "/";
  static sparrel::offline::Standalone standalone(folder);
  sparrel::State().pluginFolder = folder;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  sparrel::fuzz::TokenizeOnce(data, size);
  return 0;
}
