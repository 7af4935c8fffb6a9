/*
 * Shows the wizard pages, the uninstaller list and message boxes as text, and reads choices
 * through Ask. Ask takes a queued answer first, then a terminal line, and otherwise returns
 * nullopt so the caller applies the window's default. Ask stores in queued_ where the answer came
 * from, and Unknown reads queued_. So Unknown must follow the Ask whose answer it reports: a
 * queued mismatch throws UnfitAnswer, and a typed one is noted before the loop asks again.
 */
#include "installer/terminal_front_end.hpp"

#include "installer/uninstaller_dialog.hpp"
#include "installer/wizard.hpp"
#include "platform/box_text.hpp"
#include "platform/files.hpp"

namespace nestwing {
namespace {

using platform::Answer;
using platform::Buttons;

std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  // Both ends are trimmed. The early return covers a line that is all blanks.
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

std::string Lower(std::string s) {
  for (auto& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return s;
}

// Continuation lines of a text indented under its first line.
std::string Indented(const std::string& text) {
  std::string out;
  // Every newline gets four spaces after it, so a multi-line text stays under its heading.
  for (char c : text) out += c == '\n' ? std::string("\n    ") : std::string(1, c);
  return out;
}

// "[k] caption", "(disabled)" after a disabled control.
std::string Line(const Control& c, const std::string& mark) {
  const char key = AcceleratorOf(c.caption);
  // A zero accelerator means the caption has none, and only a space is printed in its place.
  return "  " + mark + (key ? std::string(" [") + key + "] " : std::string(" ")) + PlainCaption(c.caption) +
         (c.enabled ? "" : "  (disabled)") + "\n";
}

std::string Radio(const Control& c) { return Line(c, c.checked ? "(*)" : "( )"); }
std::string Check(const Control& c) { return Line(c, c.checked ? "[x]" : "[ ]"); }

// The answer names a control by its accelerator letter, its id or its word.
bool Names(const std::string& answer, const Control& c, const char* word) {
  const char key = AcceleratorOf(c.caption);
  // Callers pass the answer already lowered. The control's id is matched as its decimal text.
  return answer == word || answer == std::to_string(c.id) || (key && answer == std::string(1, key));
}

}  // namespace

// Each line is trimmed first, so an indented "#" line is skipped too. A last line without a
// newline still counts.
std::deque<std::string> ReadAnswers(const std::string& text) {
  std::deque<std::string> answers;
  std::size_t pos = 0;
  while (pos < text.size()) {
    auto end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    const std::string line = Trim(text.substr(pos, end - pos));
    if (!line.empty() && line[0] != '#') answers.push_back(line);
    pos = end + 1;
  }
  return answers;
}

TerminalFrontEnd::TerminalFrontEnd(std::deque<std::string> answers, std::istream* terminal, std::ostream& out)
    : answers_(std::move(answers)), terminal_(terminal), out_(out) {}

std::optional<std::string> TerminalFrontEnd::Ask(const std::string& prompt) {
  out_ << prompt << std::flush;
  // queued_ is set on every call, so it always describes this answer.
  queued_ = !answers_.empty();
  if (queued_) {
    std::string answer = answers_.front();
    answers_.pop_front();
    // A queued answer is echoed after the prompt, so the transcript reads as if it were typed.
    out_ << answer << "\n";
    return answer;
  }
  std::string line;
  // Typed lines are trimmed. No terminal, or the end of its input, gives nullopt.
  if (terminal_ && std::getline(*terminal_, line)) return Trim(line);
  out_ << "\n";
  return std::nullopt;
}

void TerminalFrontEnd::Unknown(const std::string& answer, const std::string& box) {
  // A queued answer that does not fit means the script is out of step, so the run stops rather
  // than going on.
  if (queued_) throw UnfitAnswer("The answer \"" + answer + "\" fits no choice of the box \"" + box + "\".");
  out_ << "  (no such choice here: " << answer << ")\n";
}

Answer TerminalFrontEnd::ShowBox(const std::string& text, const std::string& caption, platform::Icon icon,
                                 Buttons buttons) {
  out_ << "[box " << caption << "]" << platform::IconText(icon) << " " << Indented(text) << " "
       << platform::ButtonsText(buttons) << "\n";
  for (;;) {
    // An Ok-only box takes no answer and returns its only button.
    const auto answer = buttons == Buttons::Ok ? std::nullopt : Ask("  answer> ");
    // When there is no answer, the box's first button is the default.
    const auto chosen = answer ? platform::AnswerOfWord(Lower(*answer), buttons) : platform::FirstButton(buttons);
    if (chosen) {
      out_ << "  -> " << platform::AnswerText(*chosen) << "\n";
      return *chosen;
    }
    Unknown(*answer, caption + ": " + text.substr(0, text.find('\n')));
  }
}

// Like the system's folder browser, only a folder that exists can be chosen:
// an answer meant for another box ("yes", "next") is not taken as a path.
std::optional<std::string> TerminalFrontEnd::BrowseForFolder(const std::string& title) {
  out_ << "[browse] " << Indented(title) << "\n";
  for (;;) {
    const auto folder = Ask("  folder (empty: cancel)> ");
    // No answer and an empty answer both cancel, as the system's browser does.
    if (!folder || folder->empty()) return std::nullopt;
    if (platform::FolderExists(*folder)) return folder;
    Unknown(*folder, "[browse] " + title.substr(0, title.find('\n')));
  }
}

void TerminalFrontEnd::Notice(const std::string& text) { out_ << "[" << text << "]\n"; }

int TerminalFrontEnd::RunWizard(InstallWizard& wizard) {
  // The finish page runs only if the select page ended by leaving page 1.
  if (RunSelectPage(wizard) == kStoppedEarly) return kStoppedEarly;
  return RunFinishPage(wizard);
}

int TerminalFrontEnd::RunSelectPage(InstallWizard& wizard) {
  // Counts rounds with no answer. The first presses Next, and a second, reached only while page 1
  // stays, cancels.
  int defaults = 0;
  // The loop ends when Next succeeds and the wizard moves to page 2.
  while (wizard.Page() == 1) {
    const auto& p = wizard.selectPage();
    out_ << "\n== " << p.caption << " (1/2) ==\n" << p.status << "\n\n" << p.explanation << "\n"
         << Radio(p.program) << Radio(p.data) << Radio(p.extract) << "      folder: " << p.folder << "  [b] "
         << p.browse.caption << (p.browse.enabled ? "" : "  (disabled)") << "\n"
         << "  " << PlainCaption(p.next.caption) << " [n]    " << p.cancel.caption << " [cancel]\n";
    const auto answer = Ask("choice (k d e, folder PATH, b, next, cancel)> ");
    if (!answer) {
      // Nobody answers: Next once; if a warning keeps the page, Cancel.
      if (defaults++ > 0) return kStoppedEarly;
      wizard.Next();
      continue;
    }
    // Matching uses the lowered word, but a "folder " path is taken from the raw answer, so its
    // case is kept.
    const std::string word = Lower(*answer);
    if (Names(word, p.program, "program")) wizard.Choose(Choice::ProgramFolder);
    else if (Names(word, p.data, "data")) wizard.Choose(Choice::DataFolder);
    else if (Names(word, p.extract, "extract")) wizard.Choose(Choice::ExtractOnly);
    else if (Names(word, p.browse, "browse") || word == "b") wizard.Browse();
    else if (word.rfind("folder ", 0) == 0) wizard.SetFolderText(Trim(answer->substr(7)));
    else if (word.empty() || word == "next" || word == "n") wizard.Next();
    else if (word == "cancel") return kStoppedEarly;
    else Unknown(*answer, p.caption + " (1/2)");
  }
  return kFinished;
}

int TerminalFrontEnd::RunFinishPage(InstallWizard& wizard) {
  for (;;) {
    const auto& p = wizard.finishPage();
    out_ << "\n== " << p.caption << " (2/2) ==\n" << p.completed << "\n\n" << p.note << "\n"
         << Check(p.runHost) << Check(p.shortcut) << "  " << p.finish.caption << " [finish]    "
         << p.close.caption << " [close]\n";
    // The prompt shows the shortcut control's own accelerator letter.
    const auto answer = Ask("choice (r, " + std::string(1, AcceleratorOf(p.shortcut.caption)) + ", finish, close)> ");
    // With no answer the word is empty, which selects Finish.
    const std::string word = answer ? Lower(*answer) : "";
    if (Names(word, p.runHost, "run")) wizard.Toggle(InstallWizard::kRunHost);
    else if (Names(word, p.shortcut, "shortcut")) wizard.Toggle(InstallWizard::kShortcut);
    else if (word.empty() || word == "finish" || word == "f") {
      wizard.Finish();
      return kFinished;
    } else if (word == "close" || word == "cancel") {
      return kStoppedEarly;
    } else {
      // Only a real answer reaches here, because an empty word finishes the page.
      Unknown(*answer, p.caption + " (2/2)");
    }
  }
}

int TerminalFrontEnd::RunUninstaller(UninstallerDialog& dialog) {
  for (;;) {
    out_ << "\n== " << dialog.Caption() << " ==\n" << dialog.Title() << "\n";
    const auto& entries = dialog.Entries();
    for (std::size_t i = 0; i < entries.size(); ++i)
      out_ << "  " << (dialog.Selection() == i ? "> " : "  ") << i + 1 << "  " << entries[i].record.name << "\n";
    if (entries.empty()) out_ << "  (no plug-ins installed by this installer)\n";
    out_ << Line(dialog.UninstallButton(), "   ") << "   " << dialog.CloseButton().caption << " [close]\n";
    const auto answer = Ask("choice (number or name, u, close)> ");
    const std::string word = answer ? Lower(*answer) : "";
    // No answer or an empty one closes the dialog and counts as finished.
    if (word.empty() || word == "close" || word == "c") return kFinished;
    if (Names(word, dialog.UninstallButton(), "uninstall")) {
      // After an uninstall the loop prints the list again as the dialog now has it.
      dialog.Uninstall();
      continue;
    }
    std::optional<std::size_t> pick;
    for (std::size_t i = 0; i < entries.size() && !pick; ++i)
      if (word == std::to_string(i + 1) || word == Lower(entries[i].record.name)) pick = i;
    if (pick) dialog.Select(pick);
    else Unknown(*answer, dialog.Caption());
  }
}

}  // namespace nestwing
