#include "plugin/report/web_check.hpp"

#include <optional>

#include "platform/clipboard.hpp"
#include "platform/desktop_windows.hpp"
#include "platform/menu.hpp"
#include "plugin/core/form_encoding.hpp"
#include "plugin/core/log.hpp"
#include "plugin/core/process_state.hpp"
#include "plugin/core/text.hpp"
#include "plugin/filter/dialogs.hpp"
#include "plugin/host/kestrix_api.hpp"
#include "plugin/report/clipboard_stack.hpp"
#include "sparrel/messages.hpp"

namespace sparrel {
namespace {

constexpr int kEditMenuPosition = 1;

struct Site {
  std::string name, url;
};

platform::WindowHandle HostMainWindow() {
  KXHANDLE main = 0;
  if (Api().KXA_GetWindowHandles) Api().KXA_GetWindowHandles(&main, nullptr, nullptr, nullptr);
  return static_cast<platform::WindowHandle>(main);
}

// The text the copy left on the clipboard; nullopt when there is none or the
// clipboard is held by another window.
std::optional<std::string> CopiedText() {
  if (!platform::OpenClipboard()) return std::nullopt;
  auto text = platform::ClipboardText();
  platform::CloseClipboard();
  return text;
}

std::string Confirmation(const std::string& text, const Site& site) {
  return std::string(msg::kWebCheckAskBefore) + text + std::string(msg::kWebCheckAskSite) + site.name +
         std::string(msg::kWebCheckAskData) + text + std::string(msg::kWebCheckAskEnd);
}

// The service gets the selection as one value: its "&", "#" or blanks must not
// turn into further parameters or a fragment of the service's address.
void SendToService(const std::string& text, const Site& site, const OpenAddress& openAddress) {
  if (!IsWebAddress(site.url)) {
    Log(" [WebCheck]Not a web address: " + site.url);
    return;
  }
  const std::string address = site.url + FormEncode(text);
  if (!openAddress(address)) Log(" [WebCheck]Open Error " + address);
}

// One selection copied: false when the walk stops here.
bool CheckCopiedText(const Site& site, const OpenAddress& openAddress) {
  const auto copied = CopiedText();
  if (!copied) return true;
  const std::string text = Trim(*copied);
  Log(" [WebCheck]Buf:" + text);
  if (!text.starts_with("http://")) {
    ShowMessage(msg::kWebCheckNotHttp);
    return false;
  }
  if (CurrentSettings().spamSendCheck == "On" ||
      ConfirmYesNo(Confirmation(text, site), msg::kWebCheckCaption, DefaultAnswer::No))
    SendToService(text, site, openAddress);
  return true;
}

// Copies the selection through the mail client's main window, with the
// user's clipboard saved before and put back afterwards whatever happens.
bool CopyAndCheck(platform::WindowHandle main, const Site& site, const OpenAddress& openAddress) {
  ClipboardStack saved;
  if (!saved.Push()) {
    Log(" [WebCheck]Clipboard Busy");
    return false;
  }
  bool goOn = true;
  try {
    platform::SendWindowMessage({main, platform::MessageKind::Command, static_cast<std::uint32_t>(kHostEditCopy), 0});
    goOn = CheckCopiedText(site, openAddress);
  } catch (...) {
    try {
      saved.Pop();
    } catch (...) {
      // The first error is the one to report.
    }
    throw;
  }
  saved.Pop();
  return goOn;
}

}  // namespace

int WebCheck(const OpenAddress& openAddress) {
  const platform::WindowHandle main = HostMainWindow();
  const platform::MenuHandle menu = platform::WindowMenu(main);
  if (!menu) {
    Log(" [WebCheck]Abort");
    return 1;
  }
  // The values of this run, even if a list download replaces them meanwhile.
  const Site site{CurrentSettings().directory.superHost, CurrentSettings().directory.superUrl};
  const platform::MenuHandle edit = platform::SubMenuAt(menu, kEditMenuPosition);
  platform::SendWindowMessage({main, platform::MessageKind::InitMenuPopup, static_cast<std::uint32_t>(edit),
                               static_cast<std::uint32_t>(kEditMenuPosition)});
  for (const auto& item : platform::MenuItems(edit)) {
    if (item.kind != platform::MenuItem::Kind::Command || item.commandId != kHostEditCopy || item.grayed) continue;
    if (!CopyAndCheck(main, site, openAddress)) return 1;
  }
  return 0;
}

}  // namespace sparrel
