/*
 * Free functions through which the rest of the plug-in reaches the single settings dialog model:
 * putting read settings into it, showing it, releasing it, and running the block-list download
 * behind its checks.
 */
#include "plugin/ui/settings_dialog.hpp"

#include "platform/services.hpp"
#include "plugin/core/log.hpp"
#include "plugin/core/process_state.hpp"
#include "plugin/core/text.hpp"
#include "plugin/ui/plugin_forms.hpp"

namespace sparrel {

void ShowReadSettings(const Settings& s) {
  auto& model = SettingsModel();
  // A literal backslash-n in the stored message becomes a space in the scrolling line; an empty
  // message leaves the current text.
  if (!s.lastMessage.empty()) model.SetBannerText(ReplaceAll(s.lastMessage, "\\n", " "));
  if (s.hitSpamSound == "True") model.SetSoundFile(s.spamSoundPath);
}

void ShowSettingsDialog() { SettingsModel().Show(); }

int DownloadListNow(const std::function<int()>& download) {
  auto& state = State();
  // Returns -1 without downloading when the service is unavailable, or when the proxy is on with
  // an address or port that is blank after trimming. Only the proxy case shows a warning.
  if (state.flags.serviceUnavailable) return -1;
  const auto& proxy = state.settings.proxy;
  if (proxy.use == "On" && (Trim(proxy.address).empty() || Trim(proxy.port).empty())) {
    platform::ui().ShowMessageBox(std::string(msg::kProxyFieldsMissing), "Sparrel", platform::Icon::Warning,
                                  platform::Buttons::Ok);
    return -1;
  }
  // EnableAgain's destructor sets the button state back on every way out, whether by return or by
  // exception.
  state.downloadButtonEnabled = false;
  struct EnableAgain {
    ~EnableAgain() { State().downloadButtonEnabled = true; }
  } enableAgain;
  try {
    return download();
  } catch (const std::exception& e) {
    // A std::exception from the download is logged and turned into -1.
    Log(std::string(" [ListGet]ListGet Error! ") + e.what());
    return -1;
  }
}

void ReleaseSettingsDialog() { SettingsModel().Destroy(); }

}  // namespace sparrel
