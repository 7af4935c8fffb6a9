/*
 * Keeps the list of installed plug-ins and the selected one, and drives their removal. Select
 * enables the button, and Uninstall refuses a record whose paths leave the plug-in folder.
 * Otherwise it asks, removes, and drops the entry.
 */
#include "installer/uninstaller_dialog.hpp"

#include "installer/host_client.hpp"

namespace nestwing {

UninstallerDialog::UninstallerDialog(std::vector<InstalledPlugin> plugins, Language language, Dialogs& dialogs)
    : plugins_(std::move(plugins)), language_(language), dialogs_(dialogs) {
  caption_ = Say(Text::UninstallerCaption);
  title_ = Say(Text::UninstallTitle);
  uninstall_.caption = Say(Text::UninstallButton);
  uninstall_.enabled = false;
  close_.caption = Say(Text::CloseButton);
}

void UninstallerDialog::Select(std::optional<std::size_t> index) {
  // An index past the end clears the selection, so the Uninstall button is never enabled for an
  // entry that does not exist.
  selection_ = index && *index < plugins_.size() ? index : std::nullopt;
  uninstall_.enabled = selection_.has_value();
}

void UninstallerDialog::Uninstall() {
  if (!uninstall_.enabled || !selection_) return;
  const InstalledPlugin& plugin = plugins_[*selection_];
  const auto warn = [&](const std::string& text) {
    dialogs_.ShowBox(text, caption_, platform::Icon::Warning, platform::Buttons::Ok);
  };
  // This is checked before asking, so the user is never asked to confirm a removal that would then
  // be refused.
  if (const auto outside = PathOutsidePluginFolder(plugin)) {
    warn(Format(Text::RefusedRecord, language_, {plugin.recordPath, *outside, PluginFolderOf(plugin.root)}));
    return;
  }
  const auto answer = dialogs_.ShowBox(Format(Text::AskUninstall, language_, {plugin.record.name}), caption_,
                                       platform::Icon::Question, platform::Buttons::YesNo);
  if (answer != platform::Answer::Yes) return;
  if (!RemovePlugin(plugin)) {
    warn(Say(Text::UninstallFailed));
    return;
  }
  plugins_.erase(plugins_.begin() + static_cast<std::ptrdiff_t>(*selection_));
  // Clearing the selection stops the old index from pointing at the entry that slid into its place
  // after the erase.
  Select(std::nullopt);
}

}  // namespace nestwing
