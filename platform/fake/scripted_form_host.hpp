// A FormHost for tests: records what was shown and asked, answers the
// dialogs from scripts (an empty script cancels), and runs `onShow` while a
// form is shown, as a user acting on it would.
#pragma once
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/forms/form_host.hpp"

namespace platform::forms {

class ScriptedFormHost final : public FormHost {
 public:
  std::vector<std::string> shown;  // form names, in order
  std::vector<FolderBrowse> folderRequests;
  std::vector<FileChoice> openRequests, saveRequests;
  std::deque<FolderChoice> folders;
  std::deque<std::optional<std::string>> openFiles, saveFiles;
  std::function<void(Form&)> onShow;
  std::function<void(Form&)> onChanged;  // runs at every Changed, as a redrawing front end looks
  int changes = 0;

  void Show(Form& form) override {
    shown.push_back(form.name());
    if (onShow) onShow(form);
  }
  void Changed(Form& form) override {
    ++changes;
    if (onChanged) onChanged(form);
  }
  FolderChoice BrowseFolder(const FolderBrowse& request) override {
    folderRequests.push_back(request);
    return Next(folders, FolderChoice{});
  }
  std::optional<std::string> OpenFile(const FileChoice& request) override {
    openRequests.push_back(request);
    return Next(openFiles, std::optional<std::string>{});
  }
  std::optional<std::string> SaveFile(const FileChoice& request) override {
    saveRequests.push_back(request);
    return Next(saveFiles, std::optional<std::string>{});
  }

 private:
  template <typename T>
  static T Next(std::deque<T>& script, T otherwise) {
    if (script.empty()) return otherwise;
    T next = std::move(script.front());
    script.pop_front();
    return next;
  }
};

}  // namespace platform::forms
