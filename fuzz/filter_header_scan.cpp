// libFuzzer target: filter_fuzz::HeaderScan.
#include "fuzz/filter_entry_points.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A false result traps, so libFuzzer reports this input as a crash.
  if (!filter_fuzz::HeaderScan(data, size)) __builtin_trap();
  return 0;
}
