// libFuzzer target: filter_fuzz::WhiteListReader.
#include "fuzz/filter_entry_points.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Returns 0 only when the check holds; otherwise the trap stops the run and libFuzzer keeps the
  // input.
  if (!filter_fuzz::WhiteListReader(data, size)) __builtin_trap();
  return 0;
}
