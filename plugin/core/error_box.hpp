// The error box for unexpected failures and the handler of uncaught errors.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace sparrel {

// "$" + 8 upper-case hexadecimal digits of the offset into the plug-in library.
std::string ErrorAddressText(std::uintptr_t offset);
std::string ErrorBoxText(const std::string& error, const std::string& address);
void ShowErrorBox(const std::string& error, const std::string& address);
// Disconnects the HTTP client, shows the box and logs the error; `where` is
// a code address inside the plug-in library.
void HandleUncaughtError(const std::string& error, const void* where);
// Set by the HTTP client so the handler and the shutdown can disconnect it:
// a seam only until the client exists (it will live in this layer and be
// called directly); tests observe the disconnect through it.
void SetHttpDisconnect(std::function<void()> disconnect);
// Disconnects the HTTP client, when one is installed.
void DisconnectHttpClient();

}  // namespace sparrel
