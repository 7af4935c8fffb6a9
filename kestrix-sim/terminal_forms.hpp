// The form models as the terminal shows them: a shown form is printed on
// the screen (stderr, with the message boxes) in UTF-8, one line a showing
// control, and the user's actions are taken from the answer queue, else
// from the terminal, else the form is left as it is (it stays shown: the
// mail client goes on). A form with a web page is a text browser
// (terminal_browser.hpp). Folder and file dialogs print their request and take
// their answer the same way; without one they are cancelled.
#pragma once
#include <iostream>
#include <string>
#include <vector>

#include "kestrix-sim/answer_queue.hpp"
#include "kestrix-sim/terminal_browser.hpp"
#include "platform/forms/form_host.hpp"
#include "platform/ui.hpp"

namespace kestrix {

class TerminalForms final : public platform::forms::FormHost {
 public:
  // `ui` shows the save dialog's overwrite question and the folder browser's
  // error beep; `out` takes the names of the pictures drawn.
  TerminalForms(AnswerQueue& queue, platform::Ui& ui, std::ostream& screen = std::cerr,
                std::ostream& out = std::cout);

  // While set, every form shown is first drawn to PNG files in `folder`:
  // one a page whose tab shows, named FORM-PAGE.png (FORM.png for a form
  // without pages). "" stops it.
  void SetPicturesFolder(std::string folder) { pictures_ = std::move(folder); }
  // Pictures written and pictures that failed since the start.
  int picturesWritten() const { return picturesWritten_; }
  int pictureFailures() const { return pictureFailures_; }

  void Show(platform::forms::Form& form) override;
  platform::forms::FolderChoice BrowseFolder(const platform::forms::FolderBrowse& request) override;
  std::optional<std::string> OpenFile(const platform::forms::FileChoice& request) override;
  std::optional<std::string> SaveFile(const platform::forms::FileChoice& request) override;

  // The lines Show prints for `form`: the caption, then the showing
  // controls, indented by depth (UTF-8).
  static std::vector<std::string> Lines(const platform::forms::Form& form);
  static const char* HelpText();

 private:
  struct Answer {
    std::string line;
    bool queued = false;
  };
  std::optional<Answer> NextAnswer(const std::string& prompt);
  // Acts on one line; answers "" when done, else why not. `leave` is set by "done".
  std::string Act(platform::forms::Form& form, const std::string& line, bool& leave);
  void DrawPictures(const platform::forms::Form& form);
  std::optional<std::string> AskFile(const platform::forms::FileChoice& request, bool save);
  void Refused(const Answer& answer, const std::string& why);

  AnswerQueue& queue_;
  platform::Ui& ui_;
  std::ostream& screen_;
  std::ostream& out_;
  TerminalBrowser browser_;
  std::string pictures_;
  int picturesWritten_ = 0, pictureFailures_ = 0;
};

}  // namespace kestrix
