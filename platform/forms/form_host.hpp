// The desktop side of the form models: showing a form, and the system's
// folder browser and file dialogs. The substitute mail client installs a
// host that draws forms on the terminal and answers dialogs from the user or
// the answer queue; tests install a scripted one; without a host nothing is
// shown and every dialog is cancelled.
#pragma once
#include <functional>
#include <optional>
#include <string>

#include "platform/forms/form.hpp"

namespace platform::forms {

struct FolderBrowse {
  std::string caption;  // CP932
  std::string root;     // the folder the browser starts at; nothing above it can be chosen
  // Answers "" when `folder` may be chosen, else the status text shown while
  // it is selected (the OK button is disabled then).
  std::function<std::string(const std::string& folder)> check;
};

struct FolderChoice {
  enum class Outcome { Chosen, Cancelled, Failed };
  Outcome outcome = Outcome::Cancelled;
  std::string folder;  // when Chosen: the full path
};

struct FileChoice {
  std::string title;       // CP932
  std::string filter;      // "description|*.ext", CP932
  std::string defaultExt;  // ".std"; added when the typed name has none
  std::string folder;      // the folder the dialog starts in
  bool confirmOverwrite = false;  // a save dialog asks before it names an existing file
};

class FormHost {
 public:
  virtual ~FormHost() = default;
  // `form` became visible. A front end that takes the user's actions does so
  // here until the form is hidden (form.visible false) or the user leaves it;
  // then it returns. The form stays the model's to change afterwards.
  virtual void Show(Form& form) = 0;
  // The model changed while the form is shown (a progress bar moved, a
  // label was set by a long operation): a front end may redraw.
  virtual void Changed(Form&) {}
  virtual FolderChoice BrowseFolder(const FolderBrowse& request) = 0;
  virtual std::optional<std::string> OpenFile(const FileChoice& request) = 0;
  virtual std::optional<std::string> SaveFile(const FileChoice& request) = 0;
};

// No desktop: forms are not drawn and every dialog is cancelled.
class HeadlessFormHost final : public FormHost {
 public:
  void Show(Form&) override {}
  FolderChoice BrowseFolder(const FolderBrowse&) override { return {}; }
  std::optional<std::string> OpenFile(const FileChoice&) override { return std::nullopt; }
  std::optional<std::string> SaveFile(const FileChoice&) override { return std::nullopt; }
};

FormHost& formHost();
void SetFormHost(FormHost* host);  // nullptr puts the headless host back

}  // namespace platform::forms
