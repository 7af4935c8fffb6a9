// The desktop's clipboard: one per desktop, shared by the mail client and
// every plug-in of the process (the platform library is a shared library).
// As on Windows, the clipboard is opened by one owner at a time, its data are
// read and replaced only while it is open, and every format's data live in a
// global memory block that the clipboard takes over when it is set. Windows
// maps this onto the system clipboard; here it lives in the process.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop_windows.hpp"

namespace platform {

using ClipboardFormat = unsigned;
// The standard text format: CP932 bytes ended by a NUL, as Windows keeps it.
constexpr ClipboardFormat kClipboardText = 1;

// A movable, zero-initialised, shareable global memory block.
struct GlobalBlock {
  std::vector<char> bytes;
};
// Fails (nullopt) when the system cannot give the memory.
std::optional<GlobalBlock> AllocateGlobalBlock(std::size_t size);
// Tests: the next AllocateGlobalBlock fails.
void FailNextGlobalAllocation();

// False while another owner holds the clipboard open. The owner that holds it
// may open it again.
bool OpenClipboard(WindowHandle owner = 0);
bool CloseClipboard();  // false when it was not open
bool ClipboardOpen();
// The following need the clipboard open and fail (false, empty) otherwise.
bool EmptyClipboard();
// The formats on the clipboard in the order they were set.
std::vector<ClipboardFormat> ClipboardFormats();
bool ClipboardHasFormat(ClipboardFormat format);
std::optional<std::string> ClipboardData(ClipboardFormat format);  // the block's bytes
// Replaces the format's data; the clipboard takes the block over.
bool SetClipboardData(ClipboardFormat format, GlobalBlock block);

// Text helpers over kClipboardText (the clipboard open): the text up to its
// first NUL; nullopt when no text is on the clipboard.
std::optional<std::string> ClipboardText();
// Puts the text (with its NUL) on the clipboard; false when the clipboard is
// not open or the block could not be allocated.
bool SetClipboardText(const std::string& text);

}  // namespace platform
