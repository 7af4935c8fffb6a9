/*
 * Creates browsers through a replaceable factory: when one is set it builds every browser,
 * otherwise NewBrowser does.
 */
#include "platform/browser.hpp"

namespace platform {
namespace {
BrowserFactory& Factory() {
  // A function-local static, so the factory exists on first use.
  static BrowserFactory factory;
  return factory;
}
}  // namespace

std::unique_ptr<Browser> MakeBrowser(const HttpRequestOptions& options) {
  return Factory() ? Factory()(options) : NewBrowser(options);
}

void SetBrowserFactory(BrowserFactory factory) { Factory() = std::move(factory); }

}  // namespace platform
