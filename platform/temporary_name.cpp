/*
 * Keeps one process-wide write probe, replaced by SetWriteProbe and read through Probe, and
 * recognizes temporary names in either form Parse accepts.
 */
#include "platform/temporary_name.hpp"

namespace platform {
namespace {
WriteProbe& CurrentProbe() {
  static WriteProbe probe;
  return probe;
}
}  // namespace

const WriteProbe& temporary_name::Probe() { return CurrentProbe(); }

void SetWriteProbe(WriteProbe probe) { CurrentProbe() = std::move(probe); }

bool IsWriteTemporaryName(std::string_view name) { return temporary_name::Parse(name).has_value(); }

}  // namespace platform
