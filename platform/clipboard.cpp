/*
 * An in-process clipboard kept in one static Clipboard record. Every reader and writer first
 * checks the open flag and fails (false, nullopt or empty) while it is closed. Formats keep the
 * order in which they were first set. AllocateGlobalBlock can be made to fail once so that tests
 * can reach the allocation-failure path of SetClipboardText.
 */
#include "platform/clipboard.hpp"

#include <algorithm>
#include <utility>

namespace platform {
namespace {

// owner is the window that opened the clipboard last; formats keep their first-set order;
// failNextAllocation is a one-shot switch.
struct Clipboard {
  bool open = false;
  WindowHandle owner = 0;
  std::vector<std::pair<ClipboardFormat, GlobalBlock>> formats;
  bool failNextAllocation = false;
};

Clipboard& clipboard() {
  // Made with new and never deleted, so the record is still usable while other static objects are
  // being destroyed.
  static auto* c = new Clipboard();
  return *c;
}

GlobalBlock* Find(ClipboardFormat format) {
  for (auto& [f, block] : clipboard().formats)
    if (f == format) return &block;
  return nullptr;
}

}  // namespace

std::optional<GlobalBlock> AllocateGlobalBlock(std::size_t size) {
  // std::exchange clears the flag as it reads it, so one FailNextGlobalAllocation fails exactly
  // one allocation.
  if (std::exchange(clipboard().failNextAllocation, false)) return std::nullopt;
  return GlobalBlock{std::vector<char>(size, '\0')};
}

void FailNextGlobalAllocation() { clipboard().failNextAllocation = true; }

bool OpenClipboard(WindowHandle owner) {
  auto& c = clipboard();
  // The owner may open it again, but openings are not counted: one CloseClipboard closes it.
  if (c.open && c.owner != owner) return false;
  c.open = true;
  c.owner = owner;
  return true;
}

// Returns whether it was open before.
bool CloseClipboard() { return std::exchange(clipboard().open, false); }

bool ClipboardOpen() { return clipboard().open; }

bool EmptyClipboard() {
  if (!clipboard().open) return false;
  clipboard().formats.clear();
  return true;
}

std::vector<ClipboardFormat> ClipboardFormats() {
  std::vector<ClipboardFormat> out;
  if (!clipboard().open) return out;
  for (const auto& entry : clipboard().formats) out.push_back(entry.first);
  return out;
}

bool ClipboardHasFormat(ClipboardFormat format) { return clipboard().open && Find(format) != nullptr; }

std::optional<std::string> ClipboardData(ClipboardFormat format) {
  if (!clipboard().open) return std::nullopt;
  const GlobalBlock* block = Find(format);
  if (!block) return std::nullopt;
  return std::string(block->bytes.begin(), block->bytes.end());
}

bool SetClipboardData(ClipboardFormat format, GlobalBlock block) {
  if (!clipboard().open) return false;
  // Replacing data keeps the format's place in ClipboardFormats' order.
  if (GlobalBlock* existing = Find(format)) {
    *existing = std::move(block);
  } else {
    clipboard().formats.emplace_back(format, std::move(block));
  }
  return true;
}

std::optional<std::string> ClipboardText() {
  auto bytes = ClipboardData(kClipboardText);
  if (!bytes) return std::nullopt;
  // find gives npos when there is no NUL, and min then keeps every byte; "ab\0" gives "ab".
  bytes->resize(std::min(bytes->size(), bytes->find('\0')));
  return bytes;
}

bool SetClipboardText(const std::string& text) {
  if (!clipboard().open) return false;
  // One byte more than the text, so the block's last zero byte is the closing NUL.
  auto block = AllocateGlobalBlock(text.size() + 1);
  if (!block) return false;
  std::copy(text.begin(), text.end(), block->bytes.begin());
  return SetClipboardData(kClipboardText, std::move(*block));
}

}  // namespace platform
