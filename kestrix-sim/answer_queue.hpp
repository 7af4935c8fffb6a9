// The user's side of the substitute desktop: the answers a run was given
// (--answers FILE), used in order by whatever asks first (a message box, a
// form waiting for actions, a folder or file dialog), and the terminal when
// stdin is one.
#pragma once
#include <deque>
#include <istream>
#include <optional>
#include <ostream>
#include <string>

namespace kestrix {

class AnswerQueue {
 public:
  // `terminal`: where a person types when the queue is used up, or nullptr.
  explicit AnswerQueue(std::deque<std::string> lines = {}, std::istream* terminal = nullptr)
      : lines_(std::move(lines)), terminal_(terminal) {}

  // The next queued line as written (trimmed), or nullopt when used up.
  std::optional<std::string> Next();
  bool empty() const { return lines_.empty(); }
  bool interactive() const { return terminal_ != nullptr; }
  // A line typed after `prompt` (printed on `screen`), trimmed; nullopt
  // without a terminal or at its end.
  std::optional<std::string> Ask(std::ostream& screen, const std::string& prompt);

  // A queued line did not fit what was asked (a box, a form, a dialog):
  // the script is out of step with the plug-in, and the command fails.
  void Misfit() { ++misfits_; }
  int misfits() const { return misfits_; }

 private:
  std::deque<std::string> lines_;
  std::istream* terminal_;
  int misfits_ = 0;
};

// Reads an answers file: one answer a line, kept as written but trimmed;
// blank lines and # comments are skipped.
std::deque<std::string> ReadAnswers(const std::string& text);

}  // namespace kestrix
