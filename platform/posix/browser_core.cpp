// Placeholder until the browser core lands: no browser on this desktop.
#include "platform/browser.hpp"

namespace platform {

std::unique_ptr<Browser> NewBrowser(const HttpRequestOptions&) { return nullptr; }

}  // namespace platform
