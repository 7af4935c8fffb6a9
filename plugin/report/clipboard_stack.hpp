// Saves the clipboard's whole content and puts it back, so that a command
// that borrows the clipboard (to have the mail client copy a selection)
// leaves the user's clipboard as it found it.
#pragma once
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/clipboard.hpp"

namespace sparrel {

// The allocation for a restored format failed; what() is the user's text.
class ClipboardAllocationError : public std::runtime_error {
 public:
  ClipboardAllocationError();
};

class ClipboardStack {
 public:
  // Every format on the clipboard with a copy of its data.
  using Snapshot = std::vector<std::pair<platform::ClipboardFormat, std::string>>;

  // Saves a snapshot of every format; false (nothing saved) when the
  // clipboard cannot be opened.
  bool Push();
  // Empties the clipboard and puts the newest snapshot back, then forgets
  // it. False when there is none or the clipboard cannot be opened (the
  // snapshot is kept then). Throws ClipboardAllocationError when a format's
  // block cannot be allocated: the formats before it are back and the
  // snapshot stays for another Pop. The clipboard is closed on every path.
  bool Pop();

  std::size_t Size() const { return snapshots_.size(); }

 private:
  std::vector<Snapshot> snapshots_;
};

}  // namespace sparrel
