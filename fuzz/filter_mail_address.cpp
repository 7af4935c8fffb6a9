// libFuzzer target: filter_fuzz::MailAddress.
#include "fuzz/filter_entry_points.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The trap turns a failed check into a crash that libFuzzer records with its input.
  if (!filter_fuzz::MailAddress(data, size)) __builtin_trap();
  return 0;
}
