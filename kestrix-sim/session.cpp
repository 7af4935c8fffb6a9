/*
 * Runs one simulated mail-client session for the loaded plug-ins. Start opens the desktop windows,
 * loads the libraries and delivers the start and menu-init callbacks. Commands are then run
 * through Run, which dispatches each one by name to a handler; the handler drives plug-in
 * callbacks and the mail store and writes tab-separated lines to `out_`. Finish delivers the exit
 * callbacks, unloads the plug-ins and closes the windows. Scripts and queued commands re-enter
 * Run, and posted events and window messages arrive only when PumpMessages is called. The active
 * plug-in name held by the host is shared by all callback paths.
 */
#include "kestrix-sim/text.hpp"
#include "kestrix-sim/session.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>

#include "kestrix-sim/converters.hpp"
#include "kestrix-sim/mail_import.hpp"
#include "kestrix-sim/message.hpp"
#include "platform/clipboard.hpp"
#include "platform/files.hpp"
#include "platform/hot_key.hpp"
#include "platform/message_pump.hpp"
#include "platform/services.hpp"
#include "platform/text_codec.hpp"

namespace kestrix {
namespace {

// A plug-in that keeps asking to be called again for one message is cut off here.
constexpr int kMaxFilterCalls = 16;
// KXC_OnPlugInInfo's buffer: kxa.h's four 80-byte fields and room to spare.

std::string Utf8(const std::string& cp932) { return platform::Cp932ToUtf8(cp932); }
std::string Cp932(const std::string& utf8) { return platform::Utf8ToCp932(utf8); }

// Tabs and line breaks become spaces so that a value fits one tab-separated output field.
std::string OneLine(std::string s) {
  for (auto& c : s)
    if (c == '\r' || c == '\n' || c == '\t') c = ' ';
  return s;
}

// The separator is added only once `out` is non-empty. Leading empty parts therefore add none:
// {"", "a", "b"} joined with ", " gives "a, b".
std::string Join(const std::vector<std::string>& parts, const std::string& sep) {
  std::string out;
  for (const auto& p : parts) out += (out.empty() ? "" : sep) + p;
  return out;
}

// Reads at most KX_INFO_FIELD bytes and stops at the first NUL, so a field that fills all its
// bytes is still bounded.
std::string Field80(const char* field) { return Utf8(std::string(field, ::strnlen(field, KX_INFO_FIELD))); }

}  // namespace

// Splits on blanks, honouring single and double quotes. Only inside double quotes does \" stand
// for a quote. Example: say "a \"b\"" 'c d' gives three words: say, a "b" and c d.
std::vector<std::string> SplitWords(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  char quote = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quote) {
      if (c == quote) quote = 0;
      else if (quote == '"' && c == '\\' && i + 1 < line.size() && line[i + 1] == '"') word += line[++i];
      else word += c;
    } else if (c == '"' || c == '\'') {
      quote = c;
      // Marking the word as started makes "" yield one empty argument rather than nothing.
      inWord = true;
    } else if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words.push_back(word);
  return words;
}

Session::Session(Host& host, TerminalUi& ui, std::ostream& out) : host_(host), ui_(ui), out_(out), plugins_(host) {
  // Every compose window the host opens is reported to each plug-in through KXC_OnOpenCompose,
  // with 0 as its second argument.
  host_.onComposeOpened = [this](KXHANDLE window) {
    plugins_.ForEach([&](Plugin& p) {
      if (p.KXC_OnOpenCompose) plugins_.Trace(p, "KXC_OnOpenCompose", p.KXC_OnOpenCompose(window, 0));
    });
  };
}

// Commands that only read the store and need no connection.
bool Session::IsOffline(const std::string& command) {
  return command == "list" || command == "show" || command == "folders" || command == "addrbook";
}

bool Session::IsReadOnly(const std::vector<std::string>& args) {
  if (args.empty()) return false;
  // Of the address book only listing reads; "addrbook add" writes a file.
  if (args[0] == "addrbook") return args.size() == 1 || args[1] == "list";
  return IsOffline(args[0]);
}

void Session::OpenWindows() {
  using platform::CreateDesktopWindow;
  // The menu is attached before UpdateEditMenu, so Copy starts grayed while nothing is selected.
  mainWindow_ =
      CreateDesktopWindow("Kestrix2MainFrame", 0, [this](const platform::WindowMessage& m) { MainWindowProc(m); });
  platform::SetWindowMenu(mainWindow_, menus_.Handle(0));
  UpdateEditMenu();
  platform::WindowHandle parent = mainWindow_;
  // With the view path, the view hangs under two MDI frames and a dialog below the main window.
  // Otherwise it hangs under an AfxWnd42s and AfxFrameOrView42s chain, with a separate MDI frame
  // beside it.
  if (host_.options().viewPath) {
    for (const char* c : {"AfxMDIFrame42s", "AfxMDIFrame42s", "#32770"}) parent = CreateDesktopWindow(c, parent);
  } else {
    CreateDesktopWindow("AfxMDIFrame42s", mainWindow_);
    parent = CreateDesktopWindow("AfxFrameOrView42s", CreateDesktopWindow("AfxWnd42s", mainWindow_));
  }
  // As the system's default procedure does, the release of the right button
  // asks the view for its context menu.
  view_ = CreateDesktopWindow("VelaEditWindowClass", parent, [this](const platform::WindowMessage& m) {
    // The ContextMenu message is sent, not posted, so `menuOpened_` is set within the handling of
    // the button release itself.
    if (m.kind == platform::MessageKind::RButtonUp) platform::SendWindowMessage({m.window, platform::MessageKind::ContextMenu, 0, 0});
    if (m.kind == platform::MessageKind::ContextMenu) menuOpened_ = true;
  });
  platform::SetForegroundWindow(mainWindow_);
  Windows handles;
  handles.main = static_cast<KXHANDLE>(mainWindow_);
  handles.view = static_cast<KXHANDLE>(view_);
  // The host keeps the main and view handles to hand them to plug-ins.
  host_.SetWindows(handles);
}

void Session::CloseWindows() {
  platform::DestroyDesktopWindow(mainWindow_);
  // Zeroed handles and empty Windows leave no stale window for later calls.
  mainWindow_ = view_ = 0;
  host_.SetWindows(Windows{});
}

// The main window answers its menu as the mail client's frame does: the edit
// menu's Copy is usable only with a selection, and copies it as text.
void Session::MainWindowProc(const platform::WindowMessage& m) {
  using platform::MessageKind;
  // The grayed state is refreshed each time the edit menu pops up, so it follows the current
  // selection.
  if (m.kind == MessageKind::InitMenuPopup && static_cast<platform::MenuHandle>(m.wParam) == menus_.EditMenu())
    UpdateEditMenu();
  const bool copy = m.kind == MessageKind::Command && m.wParam == static_cast<std::uint32_t>(kEditCopy);
  // Any message other than Copy, or Copy with no selection, does nothing.
  if (!copy || viewSelection_.empty()) return;
  if (!platform::OpenClipboard(mainWindow_)) {
    host_.Event("[clipboard] held open by another window: nothing copied", false);
    return;
  }
  platform::EmptyClipboard();
  if (!platform::SetClipboardText(viewSelection_)) host_.Event("[clipboard] no memory for the copy", false);
  platform::CloseClipboard();
  // The clipboard holds the CP932 bytes, while the log line shows them as UTF-8.
  host_.Event("[copy] " + Utf8(viewSelection_));
}

void Session::UpdateEditMenu() { platform::SetMenuItemGrayed(menus_.EditMenu(), kEditCopy, viewSelection_.empty()); }

int Session::SelectText(const std::vector<std::string>& args) {
  if (args.size() > 1) return Fail(kUsage, "selecttext takes one TEXT (none clears the selection)");
  // Kept in CP932, the form the clipboard receives. No argument clears the selection and grays
  // Copy.
  viewSelection_ = args.empty() ? std::string() : Cp932(args[0]);
  UpdateEditMenu();
  return kOk;
}

// What another program put on the clipboard, or what is on it now.
int Session::ClipboardCommand(const std::vector<std::string>& args) {
  if (args.size() > 1) return Fail(kUsage, "clipboard takes one TEXT or none");
  // The clipboard is opened once for both branches, and each branch closes it before returning.
  if (!platform::OpenClipboard(mainWindow_)) return Fail(kFailed, "clipboard: held open by another window");
  if (args.size() == 1) {
    platform::EmptyClipboard();
    const bool set = platform::SetClipboardText(Cp932(args[0]));
    platform::CloseClipboard();
    return set ? kOk : Fail(kFailed, "clipboard: no memory for the text");
  }
  const auto text = platform::ClipboardText();
  const auto formats = platform::ClipboardFormats().size();
  platform::CloseClipboard();
  // Prints the text or "(no text)", then the number of formats on the clipboard, with the word
  // singular for exactly 1.
  out_ << "clipboard\t" << (text ? Utf8(*text) : "(no text)") << "\t" << formats
       << (formats == 1 ? " format" : " formats") << "\n";
  return kOk;
}

void Session::ReportMinimised() {
  // Reported once per session: `minimised_` is never reset here.
  if (minimised_ || !platform::WindowMinimised(mainWindow_)) return;
  minimised_ = true;
  host_.Event("[window] the main window was minimised");
}

int Session::Drag(const std::vector<std::string>& args) {
  int p[4];
  if (args.size() != 4) return Fail(kUsage, "drag takes X0 Y0 X1 Y1");
  for (std::size_t i = 0; i < 4; ++i) {
    char* end = nullptr;
    const long v = std::strtol(args[i].c_str(), &end, 10);
    // Each value must be a whole decimal number within the signed 16-bit range. The end check
    // rejects "12x", and the empty test rejects "".
    if (args[i].empty() || *end != '\0' || v < -32768 || v > 32767) return Fail(kUsage, "drag: bad coordinate " + args[i]);
    p[i] = static_cast<int>(v);
  }
  // Reset so the output reports only a menu opened by this drag.
  menuOpened_ = false;
  // Both button messages are posted, not sent, so they arrive in order during PumpMessages. The
  // release then opens the menu through the view's procedure.
  platform::PostWindowMessage({view_, platform::MessageKind::RButtonDown, 0, platform::PackPosition(p[0], p[1])});
  platform::PostWindowMessage({view_, platform::MessageKind::RButtonUp, 0, platform::PackPosition(p[2], p[3])});
  platform::PumpMessages();
  ReportMinimised();
  out_ << "drag\t" << (menuOpened_ ? "menu opened" : "no menu") << "\n";
  return kOk;
}

int Session::ContextMenu() {
  out_ << "contextmenu\t" << (menuOpened_ ? "opened" : "not opened") << "\n";
  return kOk;
}

int Session::HotKey(const std::vector<std::string>& args) {
  const bool background = args.size() == 2 && args[1] == "--background";
  // Only "KEY" or "KEY --background" are accepted; any other shape is a usage error.
  if (args.empty() || (args.size() == 2 && !background) || args.size() > 2) return Fail(kUsage, "hotkey takes KEY [--background]");
  const platform::ShortCut key = platform::TextToShortCut(args[0]);
  // A shortcut of 0 means the text named no key.
  if (key == 0) return Fail(kUsage, "hotkey: not a key: " + args[0]);
  // With --background no window is in front while the key is pressed. The main window is brought
  // back in front afterwards either way.
  platform::SetForegroundWindow(background ? 0 : mainWindow_);
  // The low byte of the shortcut is the key code; the modifiers come from the rest of it.
  const bool held = platform::PressHotKey(platform::HotKeyModifiersOf(key), key & 0xFFu);
  platform::PumpMessages();
  platform::SetForegroundWindow(mainWindow_);
  ReportMinimised();
  out_ << "hotkey\t" << platform::ShortCutToText(key) << "\t" << (held ? "held" : "free") << "\n";
  return kOk;
}

// The order matters. Windows exist before loading, so PlugInLoad and KXC_OnStart can use them. The
// starting flag covers only KXC_OnStart. Menu init then runs once per menu type, from 0 to
// kMenuTypes-1, over every plug-in.
void Session::Start(const std::vector<std::string>& libraries) {
  OpenWindows();
  plugins_.Load(libraries);
  ui_.SetStarting(true);
  plugins_.ForEach([&](Plugin& p) {
    if (p.KXC_OnStart) plugins_.Trace(p, "KXC_OnStart", p.KXC_OnStart());
  });
  ui_.SetStarting(false);
  for (int type = 0; type < kMenuTypes; ++type) {
    plugins_.ForEach([&](Plugin& p) {
      if (p.KXC_OnMenuInit)
        plugins_.Trace(p, "KXC_OnMenuInit(" + std::to_string(type) + ")",
                       p.KXC_OnMenuInit(host_.windows().main, menus_.Handle(type), type));
    });
  }
}

void Session::Finish() {
  // Pumping first delivers posted events and queued commands before any plug-in is told the
  // session ends.
  platform::PumpMessages();
  plugins_.ForEach([&](Plugin& p) {
    if (!p.KXC_OnExit) return;
    const int result = p.KXC_OnExit();
    plugins_.Trace(p, "KXC_OnExit", result);
    // A non-zero KXC_OnExit is logged but does not stop the other plug-ins or the unloading.
    if (result != 0) host_.Event("[exit] " + p.name + ": KXC_OnExit returned " + std::to_string(result), false);
  });
  // Plug-ins are unloaded while the windows still exist; the windows close after.
  plugins_.UnloadAll();
  CloseWindows();
  if (host_.options().verbose && host_.LiveBlocks() > 0)
    host_.Event("[alloc] " + std::to_string(host_.LiveBlocks()) + " host blocks were not freed by the plug-ins", false);
}

// Returning the status lets callers write `return Fail(...)` in one line.
int Session::Fail(int status, const std::string& utf8Message) {
  host_.Event("kestrix-sim: " + utf8Message, false);
  return status;
}

void Session::OpenFolder(const std::string& folderId) {
  plugins_.ForEach([&](Plugin& p) {
    if (p.KXC_OnOpenFolder) plugins_.Trace(p, "KXC_OnOpenFolder", p.KXC_OnOpenFolder(folderId.c_str()));
  });
}

void Session::OpenMail(const std::string& mailId) {
  plugins_.ForEach([&](Plugin& p) {
    if (p.KXC_OnOpenMail) plugins_.Trace(p, "KXC_OnOpenMail", p.KXC_OnOpenMail(mailId.c_str()));
  });
}

int Session::Run(const std::vector<std::string>& args) {
  // Counters are taken before the command, so only changes the command itself caused are judged
  // afterwards.
  const int errorBoxes = ui_.errorBoxes();
  const int misfits = queue_ ? queue_->misfits() : 0;
  const int status = Dispatch(args);
  // The compose windows a command opened or filled, as the user would now see them.
  for (const auto* window : host_.TakeUnshownComposeWindows()) out_ << window->Display();
  out_.flush();
  if (status != kOk) return status;
  // A queued answer or action that did not fit what was asked: the script
  // and the plug-in are out of step, and what followed is not what was meant.
  if (queue_ && queue_->misfits() != misfits) return Fail(kFailed, args[0] + ": a queued answer was refused");
  if (ui_.errorBoxes() == errorBoxes) return status;
  // The callbacks of a menu command answer nothing; a refusal or a failure
  // reaches the user as an error box, and so it reaches the exit status.
  return Fail(kFailed, args[0] + ": a plug-in showed an error box");
}

namespace {

using Args = std::vector<std::string>;
struct CommandEntry {
  const char* name;
  // The handler receives the arguments without the command name.
  int (*run)(Session& session, const Args& args);
};

}  // namespace

// The commands of a session, by name.
struct Session::Commands {
  // Looked up by linear search in table order; names are matched exactly and case-sensitively.
  static constexpr CommandEntry kTable[] = {
      {"retrieve", [](Session& s, const Args& a) { return s.Retrieve(a); }},
      {"list", [](Session& s, const Args& a) { return s.List(a); }},
      {"show", [](Session& s, const Args& a) { return s.Show(a); }},
      {"folders", [](Session& s, const Args&) { return s.Folders(); }},
      {"menu", [](Session& s, const Args&) { return s.Menu(); }},
      {"run", [](Session& s, const Args& a) { return s.RunItem(a); }},
      {"tick", [](Session& s, const Args& a) { return s.Tick(a); }},
      {"setup", [](Session& s, const Args& a) { return s.Setup(a); }},
      {"send", [](Session& s, const Args& a) { return s.Send(a); }},
      {"info", [](Session& s, const Args&) { return s.Info(); }},
      {"compose", [](Session& s, const Args& a) { return s.Compose(a); }},
      {"open", [](Session& s, const Args& a) { return s.Open(a); }},
      {"addrbook", [](Session& s, const Args& a) { return s.AddressBook(a); }},
      {"script", [](Session& s, const Args& a) { return s.Script(a); }},
      {"queue", [](Session& s, const Args& a) { return s.Queue(a); }},
      {"wait", [](Session& s, const Args& a) { return s.Wait(a); }},
      {"drag", [](Session& s, const Args& a) { return s.Drag(a); }},
      {"contextmenu", [](Session& s, const Args&) { return s.ContextMenu(); }},
      {"hotkey", [](Session& s, const Args& a) { return s.HotKey(a); }},
      {"selecttext", [](Session& s, const Args& a) { return s.SelectText(a); }},
      {"clipboard", [](Session& s, const Args& a) { return s.ClipboardCommand(a); }},
      {"pump",
       [](Session&, const Args&) {
         platform::PumpMessages();
         return static_cast<int>(kOk);
       }},
  };
  static const CommandEntry* Find(const std::string& name) {
    for (const auto& entry : kTable)
      if (name == entry.name) return &entry;
    return nullptr;
  }
};

bool Session::IsCommand(const std::string& command) { return command == "register" || Commands::Find(command); }

int Session::Dispatch(const std::vector<std::string>& args) {
  if (args.empty()) return Fail(kUsage, "no command given (see --help)");
  const CommandEntry* entry = Commands::Find(args[0]);
  if (!entry) return Fail(kUsage, "unknown command '" + args[0] + "' (see --help)");
  // The handler gets only the words after the command name.
  return entry->run(*this, Args(args.begin() + 1, args.end()));
}

// ---- retrieve ---------------------------------------------------------------

void Session::ApplyAction(int action, const std::string& parameter, FilterResult& result) {
  // -1 is the value Filter sets before each call, so a plug-in that leaves `action` alone changes
  // nothing.
  switch (action) {
    case -1:  // the plug-in gave no action
      break;
    case KX_ACTION_ADD_HEADER:
      if (!parameter.empty()) {
        result.text = InsertHeaderLines(result.text, parameter);
        // Each non-empty line of the parameter is also recorded in `added` for the output line.
        for (const auto& line : SplitNonEmpty(parameter, "\r\n")) result.added.push_back(line);
      }
      break;
    case KX_ACTION_MOVE: {
      // An empty parameter or an unknown folder leaves `result.folder` as it was: the inbox, or an
      // earlier move's folder.
      const auto folder =
          parameter.empty() ? std::nullopt : host_.store().ResolveFolder(parameter, host_.currentMailbox, false, true);
      if (folder)
        result.folder = *folder;
      else
        host_.Event("[filter] " + host_.activePlugin + ": cannot move to '" + Utf8(parameter) + "'", false);
      break;
    }
    case KX_ACTION_FORWARD: {
      // A leading '*' is dropped: "*a@b" forwards to "a@b".
      const std::string address = parameter.starts_with("*") ? parameter.substr(1) : parameter;
      result.forwards.push_back(address);
      host_.Event("[forward] to " + Utf8(address));
      break;
    }
    default:
      host_.Event("[filter] " + host_.activePlugin + ": unknown action " + std::to_string(action) + " ignored", false);
  }
}

Session::FilterResult Session::Filter(const std::string& message) {
  // Starts with the message as received and the inbox as its folder, or "" when the mailbox has no
  // inbox.
  FilterResult result{message, host_.store().ResolveFolder(kInboxName, host_.currentMailbox, false, true).value_or(""), {}, {}};
  bool last = false;
  plugins_.ForEach([&](Plugin& p) {
    // Once a plug-in has answered KX_FILTER_LAST, every later plug-in is skipped for this message.
    if (last || !p.KXC_OnBeforeFilter) return;
    // A plug-in that always answers KX_FILTER_AGAIN is called 16 times. On the 17th pass the loop
    // logs and moves on to the next plug-in.
    for (int calls = 1;; ++calls) {
      if (calls > kMaxFilterCalls) {
        host_.Event("[filter] " + p.name + ": still asking to be called again after " +
                        std::to_string(kMaxFilterCalls) + " calls; next plug-in",
                    false);
        break;
      }
      int action = -1;
      char* parameter = nullptr;
      // Each call sees `result.text` including the header lines added by earlier calls and earlier
      // plug-ins.
      const int answer = p.KXC_OnBeforeFilter(result.text.c_str(), &action, &parameter);
      const std::string value = parameter ? parameter : "";
      // The text is copied into `value` before the block is freed. Only blocks the host allocated
      // are freed.
      if (parameter && host_.Owns(parameter)) {
        host_.Free(parameter);
      } else if (parameter && !warnedParameterOwner_) {
        // The warning is given once per session, whichever plug-in causes it.
        warnedParameterOwner_ = true;
        host_.Event("[filter] " + p.name + ": the parameter text is not a KXA_Alloc block; the host does not free it", false);
      }
      plugins_.Trace(p, "KXC_OnBeforeFilter(action " + std::to_string(action) + ", '" + Utf8(OneLine(value)) + "')", answer);
      ApplyAction(action, value, result);
      if (answer == KX_FILTER_AGAIN) continue;
      // Any answer other than AGAIN ends this plug-in's turn; only LAST also stops the plug-ins
      // after it.
      last = answer == KX_FILTER_LAST;  // the action given was the last one for this message
      break;
    }
  });
  return result;
}

int Session::Retrieve(const std::vector<std::string>& paths) {
  if (paths.empty()) return Fail(kUsage, "retrieve: give .eml files, folders of them or mbox files");
  std::vector<ImportedMessage> found;
  for (const auto& path : paths) {
    std::string error;
    // All files are read before any is filtered, so one unreadable path stores nothing at all.
    if (!ReadMessages(path, found, error)) return Fail(kFailed, "retrieve: " + error);
  }
  // A mail server never delivers an empty message; such a file is left out, and said so.
  std::vector<ImportedMessage> messages;
  bool skipped = false;
  for (auto& m : found) {
    if (!IsEmptyMessage(m.text)) {
      messages.push_back(std::move(m));
      continue;
    }
    host_.Event("kestrix-sim: retrieve: " + m.origin + " is empty, not a mail; left out", false);
    skipped = true;
  }
  // The inbox is resolved once here, so that each stored mail can be compared with it for
  // `notMoved`.
  const std::string inbox = host_.store().ResolveFolder(kInboxName, host_.currentMailbox, false, true).value_or("");
  std::map<std::string, int> perFolder;
  int stored = 0;
  // The plug-ins count the mails their filters moved themselves; the mail
  // client reports the others, so no mail is counted twice.
  int notMoved = 0;
  for (const auto& m : messages) {
    FilterResult r = Filter(m.text);
    const auto id = host_.store().Add(r.folder, r.text);
    if (!id) {
      host_.Event("kestrix-sim: retrieve: cannot store " + m.origin, false);
      continue;
    }
    ++stored;
    ++perFolder[r.folder];
    // Example: of three stored mails, one moved by a filter to another folder gives `notMoved` 2.
    if (r.folder == inbox) ++notMoved;
    plugins_.ForEach([&](Plugin& p) {
      if (p.KXC_OnRetrieve) plugins_.Trace(p, "KXC_OnRetrieve", p.KXC_OnRetrieve(r.text.c_str(), id->c_str()));
    });
    // The columns are the ID, the folder, the source file and the added header lines joined by
    // spaces.
    std::string line = Utf8(*id) + "\t" + Utf8(r.folder) + "\t" + m.origin + "\t" + Utf8(Join(r.added, " "));
    if (!r.forwards.empty()) line += "\tforwarded to " + Utf8(Join(r.forwards, ", "));
    out_ << line << "\n";
    out_.flush();
    platform::PumpMessages();  // the mail client stays responsive between messages
  }
  plugins_.ForEach([&](Plugin& p) {
    if (p.KXC_OnFinishRetrieve) plugins_.Trace(p, "KXC_OnFinishRetrieve", p.KXC_OnFinishRetrieve(notMoved));
  });
  std::vector<std::string> counts;
  for (const auto& [folder, n] : perFolder) counts.push_back(Utf8(folder) + ": " + std::to_string(n));
  out_ << "retrieved " << stored << " of " << messages.size() << " messages"
       << (counts.empty() ? "" : " (" + Join(counts, ", ") + ")") << "\n";
  // kOk only if every non-empty message was stored and none was left out. One empty file makes the
  // result kFailed, even when all the others were stored.
  return stored == static_cast<int>(messages.size()) && !skipped ? kOk : kFailed;
}

// ---- reading the store ------------------------------------------------------

int Session::List(const std::vector<std::string>& args) {
  // Without an argument the inbox is listed.
  const std::string ref = args.empty() ? "inbox" : Cp932(args[0]);
  const auto folder = host_.store().ResolveFolder(ref, host_.currentMailbox, true, false);
  if (!folder) return Fail(kFailed, "list: no folder '" + (args.empty() ? "inbox" : args[0]) + "'");
  for (const auto& e : host_.store().Index(*folder)) {
    const auto source = host_.store().Source(*folder + e.file);
    // The fourth column is the X-Sparrel-Result header, or empty when the mail has none or its
    // source cannot be read.
    const std::string result = source ? HeaderField(HeaderOf(*source), "X-Sparrel-Result").value_or("") : "";
    out_ << Utf8(*folder + e.file) << "\t" << Utf8(e.from) << "\t" << Utf8(e.subject) << "\t" << Utf8(OneLine(result))
         << "\n";
  }
  return kOk;
}

int Session::Show(const std::vector<std::string>& args) {
  // --text may stand before or after the ID.
  const bool textOnly = std::find(args.begin(), args.end(), "--text") != args.end();
  std::vector<std::string> refs;
  for (const auto& a : args)
    if (a != "--text") refs.push_back(a);
  if (refs.size() != 1) return Fail(kUsage, "show: give one mail ID (and --text for the readable text)");
  const auto id = host_.ResolveMailRef(Cp932(refs[0]));
  const auto source = id ? host_.store().Source(*id) : std::nullopt;
  if (!source) return Fail(kFailed, "show: no mail '" + refs[0] + "'");
  std::string shown;
  if (textOnly) {
    shown = ReadableText(*source);
  } else {
    // The source as stored, readable on a terminal: JIS escape sequences
    // anywhere are turned into CP932 (all else passes), and an EUC-JP body
    // is converted by its declared character set.
    const std::string header = HeaderOf(*source);
    const std::string charset = HeaderParameter(HeaderField(header, "Content-Type").value_or(""), "charset");
    const std::string body = BodyOf(*source);
    // The part before the body is the source minus the body's length. Only the body is converted
    // by its declared charset.
    shown = Iso2022JpToCp932(source->substr(0, source->size() - body.size())) +
            (charset.empty() ? Iso2022JpToCp932(body) : CharsetToCp932(body, charset));
  }
  out_ << Utf8(shown);
  // A newline is added only when the text does not already end with one, so the next output starts
  // on its own line.
  if (!shown.empty() && shown.back() != '\n') out_ << "\n";
  return kOk;
}

int Session::Folders() {
  for (const auto& mailbox : host_.store().Mailboxes())
    for (const auto& folder : host_.store().Folders(mailbox))
      out_ << Utf8(folder) << "\t" << Utf8(host_.store().DisplayName(folder)) << "\t"
           << host_.store().Index(folder).size() << "\n";
  return kOk;
}

int Session::Open(const std::vector<std::string>& args) {
  if (args.empty()) return Fail(kUsage, "open: give a mail ID");
  const auto id = host_.ResolveMailRef(Cp932(args[0]));
  if (!id || !host_.SetCurrentMail(*id)) return Fail(kFailed, "open: no mail '" + args[0] + "'");
  OpenMail(*id);
  out_ << Utf8(*id) << "\n";
  return kOk;
}

int Session::AddressBook(const std::vector<std::string>& args) {
  // The address books live in the AddrBook folder under the data folder. Listing walks it
  // recursively.
  const std::string folder = host_.DataFolder() + "AddrBook" + platform::kSeparator;
  if (args.empty() || args[0] == "list") {
    for (const auto& path : platform::ListFilesRecursive(folder)) {
      // Only ".bab" files are read. 11 is the length of "EMAIL;PREF:", so the address after it is
      // printed together with the file's path relative to the folder.
      if (path.size() < 4 || path.compare(path.size() - 4, 4, ".bab") != 0) continue;
      for (const auto& line : SplitNonEmpty(platform::ReadFile(path).value_or(""), "\r\n"))
        if (const auto at = line.find("EMAIL;PREF:"); at != std::string::npos)
          out_ << Utf8(line.substr(at + 11)) << "\t" << path.substr(folder.size()) << "\n";
    }
    return kOk;
  }
  if (args[0] != "add" || args.size() < 2) return Fail(kUsage, "addrbook: list | add [--book NAME] ADDRESS...");
  std::string book = "Personal";
  std::size_t i = 1;
  if (args[i] == "--book" && i + 1 < args.size()) {
    book = args[i + 1];
    i += 2;
  }
  // A book name with a separator, a drive colon or ".." could reach outside the AddrBook folder,
  // so it is refused.
  if (book.find_first_of("/\\:") != std::string::npos || book.find("..") != std::string::npos)
    return Fail(kUsage, "addrbook: a book name is a plain file name");
  std::string entries;
  for (; i < args.size(); ++i)
    entries += "BEGIN:VCARD\r\nVERSION:2.1\r\nEMAIL;PREF:" + Cp932(args[i]) + "\r\nEND:VCARD\r\n";
  platform::CreateFolders(folder);
  if (!platform::AppendFile(folder + book + ".bab", entries)) return Fail(kFailed, "addrbook: cannot write");
  return kOk;
}

// ---- menus and commands -----------------------------------------------------

int Session::UiState(int commandId) {
  // As the mail client asks before it shows a menu.
  auto it = host_.commands.find(commandId);
  // 0 (no state bits) when the command is unknown or its plug-in gave no UI callback.
  if (it == host_.commands.end() || !it->second.uiCallback) return 0;
  // The active plug-in is set to the one that registered the command for the duration of the call,
  // then restored.
  const std::string saved = host_.activePlugin;
  host_.activePlugin = it->second.plugin;
  const int state = it->second.uiCallback(host_.windows().main, commandId);
  host_.activePlugin = saved;
  return state;
}

int Session::Menu() {
  // Print asks UiState for every item, so the printed menu shows each plug-in's current state.
  out_ << menus_.Print([this](int id) { return UiState(id); });
  return kOk;
}

int Session::RunItem(const std::vector<std::string>& args) {
  std::string item, folderRef;
  std::vector<std::string> selected;
  int onlyType = -1;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--folder" && i + 1 < args.size()) {
      // "--folder" or "--menu" given as the last word has no value. It then falls through to
      // become the item text, or an unexpected word if an item was already given.
      folderRef = args[++i];
    } else if (args[i] == "--menu" && i + 1 < args.size()) {
      // atoi turns a non-number into 0, so "--menu x" limits the search to menu type 0.
      onlyType = std::atoi(args[++i].c_str());
    } else if (args[i] == "--select") {
      while (i + 1 < args.size() && !args[i + 1].starts_with("--")) selected.push_back(args[++i]);
    } else if (item.empty()) {
      item = args[i];
    } else {
      return Fail(kUsage, "run: unexpected '" + args[i] + "'");
    }
  }
  if (item.empty()) return Fail(kUsage, "run: give the item's text");
  if (!folderRef.empty()) {
    if (!host_.SetCurrentFolder(Cp932(folderRef))) return Fail(kFailed, "run: no folder '" + folderRef + "'");
    OpenFolder(host_.currentFolder);
  }
  // "all" on its own is expanded to every mail in the current folder.
  if (selected.size() == 1 && selected[0] == "all") selected = host_.store().MailIds(host_.currentFolder);
  std::vector<std::string> ids;
  for (const auto& ref : selected) {
    const auto id = host_.ResolveMailRef(Cp932(ref));
    if (!id) return Fail(kFailed, "run: no mail '" + ref + "'");
    ids.push_back(*id);
  }
  if (!ids.empty()) {
    // Without --folder, the first selected mail's folder becomes current and is opened, as a click
    // in the mail list would do.
    if (folderRef.empty() && MailStore::FolderOfMail(ids[0]) != host_.currentFolder) {
      host_.SetCurrentFolder(MailStore::FolderOfMail(ids[0]));
      OpenFolder(host_.currentFolder);
    }
    for (const auto& id : ids)
      if (MailStore::FolderOfMail(id) != host_.currentFolder)
        return Fail(kFailed, "run: selected mails must all be in the current folder");
    // The first selected mail becomes the current one; all of them form the selection.
    host_.SetCurrentMail(ids[0]);
    host_.selection = ids;
    OpenMail(ids[0]);
  }
  const auto matches = menus_.Find(item, onlyType);
  if (matches.empty()) return Fail(kFailed, "run: no menu item '" + item + "' (see the menu command)");
  const auto& match = matches.front();
  // An item is grayed either in the menu itself or by its UI callback's disabled bit. Choosing it
  // is not an error, only logged.
  if (match.item.grayed || (UiState(match.item.commandId) & kUiDisabled)) {
    host_.Event("[run] '" + match.path + "' is grayed: nothing happens", false);
    return kOk;
  }
  const int id = match.item.commandId;
  if (id == kEditCopy) {  // the one mail-client command the main window carries out
    platform::SendWindowMessage({mainWindow_, platform::MessageKind::Command, static_cast<std::uint32_t>(id), 0});
    return kOk;
  }
  // A command that has no plug-in procedure is logged and reports success.
  auto it = host_.commands.find(id);
  if (it == host_.commands.end() || !it->second.proc) {
    host_.Event("[run] '" + match.path + "' is a mail-client item that kestrix-sim does not carry out", false);
    return kOk;
  }
  host_.Event("[run] " + match.path + " (menu " + std::to_string(match.menuType) + ", command " + std::to_string(id) + ")");
  // Called directly, as the window procedure runs a menu choice: what is
  // already queued arrives only when the command pumps messages.
  const std::string saved = host_.activePlugin;
  host_.activePlugin = it->second.plugin;
  it->second.proc(host_.windows().main, id);
  host_.activePlugin = saved;
  return kOk;
}

int Session::Tick(const std::vector<std::string>& args) {
  // Without an argument one tick is run. A negative count becomes 0, and so does text that is not
  // a number.
  const int n = args.empty() ? 1 : std::max(0, std::atoi(args[0].c_str()));
  for (int i = 1; i <= n; ++i) {
    plugins_.ForEach([&](Plugin& p) {
      if (!p.KXC_OnEveryMinute) return;
      const int result = p.KXC_OnEveryMinute();
      plugins_.Trace(p, "KXC_OnEveryMinute", result);
      // Ticks are numbered from 1 in the output, one line per plug-in that has KXC_OnEveryMinute.
      out_ << "tick " << i << "\t" << p.name << "\t" << result << "\n";
    });
    platform::PumpMessages();
  }
  return kOk;
}

int Session::Setup(const std::vector<std::string>& args) {
  std::string pictures;
  if (args.size() == 2 && args[0] == "--pictures") {
    // Made absolute and normalised, so the printed folder does not depend on how it was written.
    pictures = std::filesystem::absolute(args[1]).lexically_normal().string();
    if (!platform::CreateFolders(pictures)) return Fail(kFailed, "setup: cannot create " + pictures);
  } else if (!args.empty()) {
    return Fail(kUsage, "setup takes nothing or --pictures DIR");
  }
  // Counters are taken before the setup callbacks, so the failures and pictures of this setup are
  // found by difference.
  const int failures = forms_ ? forms_->pictureFailures() : 0;
  const int written = forms_ ? forms_->picturesWritten() : 0;
  if (forms_) forms_->SetPicturesFolder(pictures);
  plugins_.ForEach([&](Plugin& p) {
    if (!p.KXC_OnPlugInSetup) return;
    const int result = p.KXC_OnPlugInSetup(host_.windows().main);
    plugins_.Trace(p, "KXC_OnPlugInSetup", result);
    out_ << "setup\t" << p.name << "\t" << result << "\n";
  });
  if (!forms_ || pictures.empty()) return kOk;
  // The pictures folder is cleared again after the callbacks, so later commands write no pictures.
  forms_->SetPicturesFolder("");
  if (forms_->pictureFailures() != failures) return Fail(kFailed, "setup: a picture could not be written");
  // Example: 7 written before and 10 after prints 3.
  out_ << "pictures\t" << forms_->picturesWritten() - written << "\t" << pictures << "\n";
  return kOk;
}

int Session::Send(const std::vector<std::string>& args) {
  if (args.empty()) return Fail(kUsage, "send: give a message file");
  const auto raw = platform::ReadFile(args[0]);
  if (!raw) return Fail(kFailed, "send: cannot read " + args[0]);
  const std::string text = AsRetrieved(*raw);
  plugins_.ForEach([&](Plugin& p) {
    // KXC_OnSend results are only traced; the mail is stored in the outbox whatever the plug-ins
    // answer.
    if (p.KXC_OnSend) plugins_.Trace(p, "KXC_OnSend", p.KXC_OnSend(text.c_str()));
  });
  const auto outbox = host_.store().ResolveFolder(kOutboxName, host_.currentMailbox, false, true);
  const auto id = outbox ? host_.store().Add(*outbox, text) : std::nullopt;
  if (!id) return Fail(kFailed, "send: cannot store the mail in the outbox");
  out_ << Utf8(*id) << "\tsent\n";
  return kOk;
}

int Session::Info() {
  plugins_.ForEach([&](Plugin& p) {
    if (!p.KXC_OnPlugInInfo) return;
    // The description field runs from KX_INFO_DESCRIPTION to the end of the buffer.
    std::vector<char> info(KX_INFO_SIZE, '\0');
    plugins_.Trace(p, "KXC_OnPlugInInfo", p.KXC_OnPlugInInfo(info.data()));
    const char* last = info.data() + KX_INFO_DESCRIPTION;
    // The description is read only up to the buffer's end, even if it has no NUL.
    const std::size_t length = ::strnlen(last, KX_INFO_SIZE - KX_INFO_DESCRIPTION);
    const std::string description = Utf8(std::string(last, length));
    std::string indented;
    for (const auto& line : SplitNonEmpty(description, "\r\n")) indented += "\n    " + line;
    out_ << p.name << "\n  name: " << Field80(info.data()) << "\n  author: " << Field80(info.data() + KX_INFO_FIELD)
         << "\n  version: " << Field80(info.data() + 2 * KX_INFO_FIELD) << "\n  description:" << indented << "\n";
  });
  return kOk;
}

int Session::Compose(const std::vector<std::string>& args) {
  const std::string url = args.empty() ? "mailto:" : Cp932(args[0]);
  // The prefix is added when missing: "a@b" becomes "mailto:a@b"; no argument opens an empty
  // "mailto:".
  const KXHANDLE window = host_.OpenCompose(url.rfind("mailto:", 0) == 0 ? url : "mailto:" + url);
  out_ << host_.composeWindows[window].draftPath << "\n";
  return kOk;
}

// ---- scripts and the message queue -----------------------------------------

int Session::Script(const std::vector<std::string>& args) {
  // `inScript_` is set for the whole run of the lines and cleared after, so a "script" line inside
  // a script fails.
  if (inScript_) return Fail(kUsage, "script: scripts do not nest");
  if (args.empty()) return Fail(kUsage, "script: give a script file");
  const auto text = platform::ReadFile(args[0]);
  if (!text) return Fail(kFailed, "script: cannot read " + args[0]);
  inScript_ = true;
  int worst = kOk;
  int lineNo = 0;
  std::size_t pos = 0;
  while (pos < text->size()) {
    const auto end = text->find('\n', pos);
    // The last line may have no trailing newline. A '\r' before the newline is dropped by
    // SplitWords as a blank.
    const std::string line = text->substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    pos = end == std::string::npos ? text->size() : end + 1;
    ++lineNo;
    const auto words = SplitWords(line);
    // Blank lines and lines starting with '#' are skipped but still counted, so logged line
    // numbers match the file.
    if (words.empty() || words[0].starts_with("#")) continue;
    host_.Event("[script " + std::to_string(lineNo) + "] " + line);
    const int status = Run(words);
    if (status != kOk) host_.Event("[script " + std::to_string(lineNo) + "] failed with status " + std::to_string(status), false);
    // The highest status of any line is returned, and a failing line does not stop the script.
    worst = std::max(worst, status);
    // Idle time after a user action delivers what is queued; after a
    // "queue" line it waits, so the posted command arrives while the next
    // line's command runs (when that one pumps messages) or right after it.
    if (words[0] != "queue") platform::PumpMessages();
    // Checked after every line, including the one whose pump delivered the close request.
    if (CloseRequested()) {
      host_.Event("[close] the main window was asked to close; the rest of the script is left", false);
      break;
    }
  }
  inScript_ = false;
  return worst;
}

int Session::Queue(const std::vector<std::string>& args) {
  if (args.empty()) return Fail(kUsage, "queue: give a command to post");
  // These commands either run a loop of their own or post again.
  if (args[0] == "script" || args[0] == "queue" || args[0] == "wait") return Fail(kUsage, "queue: cannot post '" + args[0] + "'");
  // `args` is captured by value because the posted event runs after this call has returned.
  platform::PostEvent([this, args] {
    host_.Event("[queue] " + Join(args, " "));
    // Run's status is dropped here: a queued command that fails shows only in the log.
    Run(args);
  });
  return kOk;
}

// ---- the open main window --------------------------------------------------

bool Session::CloseRequested() const { return window_ && window_->CloseRequested(); }

int Session::Wait(const std::vector<std::string>& args) {
  // -1 means no time limit: only a close request ends the wait.
  long long seconds = -1;
  if (!args.empty()) {
    char* end = nullptr;
    seconds = std::strtoll(args[0].c_str(), &end, 10);
    // Trailing characters or a negative number are refused.
    if (*end != '\0' || seconds < 0) return Fail(kUsage, "wait: give a number of seconds");
  }
  auto& clock = platform::clock();
  const std::uint32_t start = clock.TickCount();
  host_.Event("[wait] open until the main window is asked to close" +
              (seconds >= 0 ? " or " + std::to_string(seconds) + " s have passed" : std::string()));
  while (!CloseRequested()) {
    // The limit is measured in milliseconds: 5 seconds ends the wait once 5000 ms have passed.
    if (seconds >= 0 && clock.TickCount() - start >= static_cast<std::uint64_t>(seconds) * 1000) return kOk;
    platform::PumpMessages();
    // Sleeping 10 ms between pumps keeps the loop from spinning while it waits for a close
    // request.
    clock.Sleep(10);
  }
  host_.Event("[close] the main window was asked to close", false);
  return kOk;
}

}  // namespace kestrix
