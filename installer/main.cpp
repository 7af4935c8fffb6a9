// nestwing: installs a mail-client plug-in from the package beside it
// (nestwing NAME), or removes one it installed (nestwing without a name).
#include <iostream>
#include <string>
#include <vector>

#include "installer/nestwing.hpp"
#include "installer/terminal_front_end.hpp"
#include "platform/console.hpp"
#include "platform/file_version.hpp"
#include "platform/files.hpp"
#include "platform/module.hpp"
#include "platform/program_arguments.hpp"

// Embeds the build's version in the executable, where file-version checks such as the
// uninstaller's "newer one" test can read it.
PLATFORM_EMBED_FILE_VERSION(NESTWING_VERSION);

namespace {

// Printed unchanged by --help, and it documents the answer syntax and exit codes, so it must
// follow any change to them.
constexpr const char* kHelp = R"HELP(nestwing: installs a plug-in of the mail client K2 (here kestrix-sim) and removes it again.

usage: nestwing [OPTIONS] NAME     install the package NAME (NAME.inf beside nestwing)
       nestwing [OPTIONS]          uninstall: run the copy in the mail client's folder

Installing (a wizard of two pages):
  1. Where to: the PlugIns folder beside the mail client's program [k], the
     PlugIns folder of your data folder [d], or any existing folder [e]
     ("Extraction only": the files are copied, nothing is recorded). An
     earlier installation is found and preselected. Next [n] installs: the
     package's files are copied (subfolders made as needed), a record
     NAME.pul is written in the folder that holds that PlugIns folder, and
     nestwing copies itself into the mail client's folder as the uninstaller
     (unless a newer one is there).
  2. Done: Run K2 [r] starts the mail client, the shortcut box puts an
     uninstaller entry on your desktop; Finish opens the readme.
Uninstalling: a list of the plug-ins this program installed (records of the
mail client's folder and of the data folder); select one (its number or its
name), Uninstall [u] asks and removes its files, those it made itself and its
record; folders left empty go too. Close ends.

If the mail client is running, nestwing asks to close it first.

The mail client: its folder is the folder of the "UninstallString" command
under HKLM "SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\K2" (a folder
is asked for when it is missing), its data folder the "DataDir" value under
HKCU "Software\Orvane\K2\Settings"; kestrix-sim writes both (also with
"kestrix-sim --data DIR register"). The registry substitute is the folder
KESTRIX_REGISTRY names (default ~/.config/kestrix-registry/): give nestwing
the same one as kestrix-sim. A running kestrix-sim shows a window there, which
nestwing asks to close; "kestrix-sim --data DIR wait" keeps one open.

Answers: every choice of a page, a message box or the folder browser is read
first from the answer queue, then typed on the terminal, else the window's
default is taken (page 1: Next, then Cancel; page 2: Finish; uninstaller:
Close; a message box: its first button; the folder browser: cancel). A queued
answer that fits no choice of the box it meets stops the run with an error
naming that box (a typed one is asked again).
  --answer TEXT    queue one answer (repeatable, in order)
  --answers FILE   queue the lines of FILE (# comments and blank lines skipped)
  --help           this text
Answers name a control by its letter, its id or its word:
  page 1: k|program|1004, d|data|1005, e|extract|1006, b|browse|1008,
          folder PATH (the folder of "Extraction only"), n|next (or empty), cancel
  page 2: r|run|1010, m|shortcut|1009 (c in Japanese), finish (or empty), close
  uninstaller: a number or a plug-in's name selects it, u|uninstall, close (or empty)
  message boxes: yes|y, no|n, ok|o, cancel|c (empty: the first button)

Texts are English, or Japanese when the locale is Japanese (LANG=ja_JP.UTF-8);
the terminal gets UTF-8. Finish opens the readme with KESTRIX_OPENER (default
xdg-open).

Exit status: 1 when the wizard was finished (even after a failed copy, which
a message reports) or the uninstaller closed; 0 when the run stopped early
(cancelled, an error message at start, the mail client kept running, a
queued answer that fits no choice, --help or a wrong option).
)HELP";

// Filled by ParseOptions with the queued answers in command-line order and the leftover words as
// one argument.
struct Options {
  std::deque<std::string> answers;
  std::string argument;
  bool help = false;
};

// The first word not starting with "--", or anything after "--", ends the options. It returns
// false with error set on an unknown option, a missing value or an unreadable answers file.
bool ParseOptions(int argc, char** argv, Options& o, std::string& error) {
  int i = 1;
  for (; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") {
      ++i;
      break;
    }
    // A word without "--" ends the options, so "nestwing pkg --help" gets the argument "pkg
    // --help" and no help.
    if (arg.rfind("--", 0) != 0) break;
    if (arg == "--help" || arg == "-h") {
      o.help = true;
    } else if ((arg == "--answer" || arg == "--answers") && i + 1 < argc) {
      // The value is taken here, so it is never read as an option: "--answer --help" queues the
      // text "--help".
      const std::string value = argv[++i];
      if (arg == "--answer") {
        o.answers.push_back(value);
        continue;
      }
      // A file's answers are appended after those queued so far, so --answer and --answers keep
      // their order.
      const auto text = platform::ReadFile(value);
      if (!text) {
        error = "cannot read " + value;
        return false;
      }
      for (auto& a : nestwing::ReadAnswers(*text)) o.answers.push_back(std::move(a));
    } else {
      // Reaching here with --answer or --answers means it was the last word, with no value after
      // it.
      error = arg == "--answer" || arg == "--answers" ? arg + " needs a value" : "unknown option " + arg;
      return false;
    }
  }
  // The rest is the command line's argument text, as one string.
  for (; i < argc; ++i) o.argument += (o.argument.empty() ? "" : " ") + std::string(argv[i]);
  // Leftover words are joined by single spaces: "--answer n My Plugin" gives the answers {"n"} and
  // the argument "My Plugin".
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // In the mail client's code page, whatever the system's own.
  platform::ProgramArguments arguments(argc, argv);
  Options options;
  std::string error;
  if (!ParseOptions(arguments.Count(), arguments.Vector(), options, error)) {
    std::cerr << "nestwing: " << error << " (see --help)\n";
    // A bad option ends the run like --help does, with kStoppedEarly (0).
    return nestwing::kStoppedEarly;
  }
  if (options.help) {
    std::cout << kHelp;
    return nestwing::kStoppedEarly;
  }
  const std::string exe = platform::NativePath(platform::ExecutablePath());
  const auto slash = exe.find_last_of("/\\");
  // With no separator, slash is npos and npos + 1 wraps to 0, which gives an empty folder and the
  // whole path as the file name; otherwise the folder keeps its trailing separator.
  nestwing::StartInfo start{exe.substr(0, slash + 1), exe.substr(slash + 1), options.argument};
  // Typed answers are read only when standard input is a terminal; otherwise queued answers and
  // then window defaults decide.
  nestwing::TerminalFrontEnd frontEnd(std::move(options.answers),
                                      platform::StandardInputIsTerminal() ? &std::cin : nullptr, std::cout);
  return nestwing::RunNestwing(start, frontEnd);
}
