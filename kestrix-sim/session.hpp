// One host session: the plug-ins are loaded and started, the menus built,
// one command (or a script of several) runs, and the plug-ins are told to
// exit and unloaded, in the order the mail client follows.
#pragma once
#include <ostream>
#include <string>
#include <vector>

#include "kestrix-sim/host.hpp"
#include "kestrix-sim/menus.hpp"
#include "kestrix-sim/plugin_loader.hpp"
#include "kestrix-sim/terminal_forms.hpp"
#include "kestrix-sim/terminal_ui.hpp"
#include "platform/desktop_windows.hpp"
#include "platform/main_window.hpp"

namespace kestrix {

enum ExitStatus { kOk = 0, kUsage = 1, kFailed = 2 };

class Session final {
 public:
  Session(Host& host, TerminalUi& ui, std::ostream& out);
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Loads the plug-ins of `libraries`, calls KXC_OnStart (keys held) and
  // KXC_OnMenuInit for each of the four menus.
  void Start(const std::vector<std::string>& libraries);
  // Lets queued events run, calls KXC_OnExit, PlugInUnload and unloads.
  void Finish();

  // Runs one command (name and arguments); returns an ExitStatus. A command
  // during which a plug-in showed an error box (a refusal, a failure) failed.
  int Run(const std::vector<std::string>& args);

  // Commands that only read the data folder and need no plug-ins.
  static bool IsOffline(const std::string& command);
  // Commands (with their arguments) that change nothing: they need an
  // existing data folder and mailbox and never make an empty one.
  static bool IsReadOnly(const std::vector<std::string>& args);
  // Whether `command` names a command of Run (or "register", which main handles).
  static bool IsCommand(const std::string& command);

  // The forms' front end (for setup --pictures) and the answer queue whose
  // refused lines fail the command they came in.
  void SetForms(TerminalForms* forms, AnswerQueue* queue) {
    forms_ = forms;
    queue_ = queue;
  }

  // The main window whose close request ends "wait" and a script.
  void SetWindow(const platform::MainWindow* window) { window_ = window; }

 private:
  struct Commands;
  int Dispatch(const std::vector<std::string>& args);
  int Retrieve(const std::vector<std::string>& paths);
  int List(const std::vector<std::string>& args);
  int Show(const std::vector<std::string>& args);
  int Folders();
  int Menu();
  int UiState(int commandId);
  int RunItem(const std::vector<std::string>& args);
  int Tick(const std::vector<std::string>& args);
  int Setup(const std::vector<std::string>& args);
  int Send(const std::vector<std::string>& args);
  int Info();
  int Compose(const std::vector<std::string>& args);
  int Open(const std::vector<std::string>& args);
  int AddressBook(const std::vector<std::string>& args);
  int Script(const std::vector<std::string>& args);
  int Queue(const std::vector<std::string>& args);
  int Wait(const std::vector<std::string>& args);
  int Drag(const std::vector<std::string>& args);
  int ContextMenu();
  int HotKey(const std::vector<std::string>& args);
  int SelectText(const std::vector<std::string>& args);
  int ClipboardCommand(const std::vector<std::string>& args);
  void MainWindowProc(const platform::WindowMessage& m);
  void UpdateEditMenu();
  void OpenWindows();
  void CloseWindows();
  void ReportMinimised();
  bool CloseRequested() const;

  struct FilterResult {
    std::string text;    // the message with the inserted header lines
    std::string folder;  // where it goes
    std::vector<std::string> added, forwards;
  };
  FilterResult Filter(const std::string& message);
  void ApplyAction(int action, const std::string& parameter, FilterResult& result);
  void OpenFolder(const std::string& folderId);
  void OpenMail(const std::string& mailId);
  int Fail(int status, const std::string& utf8Message);

  Host& host_;
  TerminalUi& ui_;
  std::ostream& out_;
  PluginSet plugins_;
  HostMenus menus_;
  const platform::MainWindow* window_ = nullptr;
  TerminalForms* forms_ = nullptr;
  AnswerQueue* queue_ = nullptr;
  bool inScript_ = false;
  // The mail client's windows on the desktop: the main window and the
  // message view, whose context menu opens on a right-button release.
  platform::WindowHandle mainWindow_ = 0, view_ = 0;
  std::string viewSelection_;  // the text selected in the message view, CP932
  bool menuOpened_ = false, minimised_ = false;
  bool warnedParameterOwner_ = false;
};

// Splits a script line into words: blanks separate, "double" and 'single'
// quotes group ("\"" inside double quotes is a quote); backslashes are
// kept as they are (mail IDs hold them).
std::vector<std::string> SplitWords(const std::string& line);

}  // namespace kestrix
