// The uninstaller dialog: the plug-ins installed by this program, one of
// which the user selects and removes.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "installer/controls.hpp"
#include "installer/front_end.hpp"
#include "installer/texts.hpp"
#include "installer/uninstallation.hpp"

namespace nestwing {

class UninstallerDialog final {
 public:
  static constexpr int kListId = 1010;

  UninstallerDialog(std::vector<InstalledPlugin> plugins, Language language, Dialogs& dialogs);

  const std::string& Caption() const { return caption_; }
  const std::string& Title() const { return title_; }
  const std::vector<InstalledPlugin>& Entries() const { return plugins_; }
  std::optional<std::size_t> Selection() const { return selection_; }
  const Control& UninstallButton() const { return uninstall_; }
  const Control& CloseButton() const { return close_; }

  // Selecting enables Uninstall exactly when something is selected.
  void Select(std::optional<std::size_t> index);
  // Asks, removes the selected plug-in and drops it from the list; a failure
  // is reported and leaves the entry in place.
  void Uninstall();

 private:
  std::string Say(Text id) const { return TextOf(id, language_); }

  std::vector<InstalledPlugin> plugins_;
  Language language_;
  Dialogs& dialogs_;
  std::string caption_, title_;
  Control uninstall_{1011}, close_{2};
  std::optional<std::size_t> selection_;
};

}  // namespace nestwing
