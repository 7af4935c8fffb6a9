/*
 * Keeps a stack of clipboard snapshots. Push copies every format's data. Pop writes the newest
 * snapshot back and drops it only after every format has been restored.
 */
#include "plugin/report/clipboard_stack.hpp"

#include <algorithm>

#include "sparrel/messages.hpp"

namespace sparrel {
namespace {

struct OpenClipboard {
  // Opens the clipboard in the constructor and closes it only if it was opened, on every return or
  // throw.
  bool open = platform::OpenClipboard();
  ~OpenClipboard() {
    if (open) platform::CloseClipboard();
  }
};

}  // namespace

ClipboardAllocationError::ClipboardAllocationError() : std::runtime_error(std::string(msg::kClipboardAllocationError)) {}

bool ClipboardStack::Push() {
  const OpenClipboard clipboard;
  if (!clipboard.open) return false;
  Snapshot snapshot;
  for (const auto format : platform::ClipboardFormats())
    snapshot.emplace_back(format, platform::ClipboardData(format).value_or(""));
  snapshots_.push_back(std::move(snapshot));
  return true;
}

bool ClipboardStack::Pop() {
  // This is checked before opening, so an empty stack leaves the clipboard untouched.
  if (snapshots_.empty()) return false;
  const OpenClipboard clipboard;
  if (!clipboard.open) return false;
  platform::EmptyClipboard();
  for (const auto& [format, data] : snapshots_.back()) {
    auto block = platform::AllocateGlobalBlock(data.size());
    if (!block) throw ClipboardAllocationError();
    std::copy(data.begin(), data.end(), block->bytes.begin());
    platform::SetClipboardData(format, std::move(*block));
  }
  snapshots_.pop_back();
  return true;
}

}  // namespace sparrel
