// The web-site check: a web address selected in the mail client's message
// view is sent to the web-site check service named by the list server. The
// selection is taken by letting the mail client's own Copy command put it on
// the clipboard, which is saved before and restored after.
#pragma once
#include <functional>
#include <string>

namespace sparrel {

// The command id of Copy in the mail client's edit menu.
inline constexpr int kHostEditCopy = 57634;

// Opens an address in the user's web browser (platform::ShellOpen).
using OpenAddress = std::function<bool(const std::string& address)>;

// 0 when the edit menu was walked to its end, 1 when it stopped early (no
// menu, the clipboard busy, a selection that is no http address). Throws
// ClipboardAllocationError when the user's clipboard cannot be restored.
int WebCheck(const OpenAddress& openAddress);

}  // namespace sparrel
