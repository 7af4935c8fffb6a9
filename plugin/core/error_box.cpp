/*
 * Builds and shows the error box for unexpected failures. HandleUncaughtError disconnects the HTTP
 * client, turns the failing address into an offset from the library's base, shows the box and logs
 * both texts, and swallows any error of its own.
 */
#include "plugin/core/error_box.hpp"

#include <cstdio>

#include "platform/module.hpp"
#include "platform/services.hpp"
#include "plugin/core/http_request.hpp"
#include "plugin/core/log.hpp"
#include "plugin/core/text.hpp"
#include "sparrel/messages.hpp"

namespace sparrel {

void DisconnectHttpClient() { HttpClient().Disconnect(); }

std::string ErrorAddressText(std::uintptr_t offset) {
  char buf[16];
  // Only the lower 32 bits are written, as eight upper-case hexadecimal digits with leading zeros.
  std::snprintf(buf, sizeof buf, "%08X", static_cast<unsigned>(offset & 0xFFFFFFFFu));
  return buf;
}

std::string ErrorBoxText(const std::string& error, const std::string& address) {
  return std::string(msg::kErrorBoxHead) + Trim(error) + "\r\n\r\n" + std::string(msg::kErrorBoxAddress) + address +
         "\r\n\r\n" + std::string(msg::kErrorBoxTail);
}

void ShowErrorBox(const std::string& error, const std::string& address) {
  platform::ui().Beep(platform::Sound::Error);
  platform::ui().ShowMessageBox(ErrorBoxText(error, address), "Sparrel", platform::Icon::Error, platform::Buttons::Ok);
}

void HandleUncaughtError(const std::string& error, const void* where) {
  try {
    DisconnectHttpClient();
    const auto base = platform::ModuleBase(where);
    // An offset from the module base stays the same wherever the library is loaded.
    const std::string address = ErrorAddressText(reinterpret_cast<std::uintptr_t>(where) - base);
    ShowErrorBox(error, address);
    Log(" [Sparrel]Error! " + Trim(error) + "F1");
    Log(" [Sparrel]Error! " + address + "F1");
  } catch (...) {
    // The handler itself must never let an error reach the mail client.
  }
}

}  // namespace sparrel
