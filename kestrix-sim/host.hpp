// The state of the running mail client that the KXA_ functions read and
// change: the data folder and its mails, the current mailbox, folder and
// mail, the selection, registered commands, compose windows, the status
// line and the blocks handed out by KXA_Alloc. One Host lives for a session.
#pragma once
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "kestrix-sim/mail_store.hpp"
#include "kestrix-sim/options.hpp"
#include "platform/files.hpp"
#include "plugin/host/kxa.h"

namespace kestrix {

struct RegisteredCommand {
  int id = 0;
  std::string help;  // CP932
  int menuType = 0;
  KXCommandProc proc = nullptr;
  KXUICallbackProc uiCallback = nullptr;
  std::string plugin;  // file name of the plug-in that registered it
};

struct ComposeWindow {
  int number = 0;
  std::vector<std::pair<std::string, std::string>> fields;  // header fields in order
  std::string body;
  std::vector<std::string> attachments;
  std::string draftPath;
  bool unshown = true;  // changed since the terminal last showed it
  std::string Source() const;  // header, empty line, body (CR LF)
  // What the terminal shows of it (UTF-8): "compose: DRAFT-PATH", the header
  // fields but From, and the first `bodyLines` lines of the body.
  std::string Display(std::size_t bodyLines = 6) const;
  std::optional<std::string> Field(const std::string& name) const;
  void SetField(const std::string& name, const std::string& value);
};

struct Windows {
  KXHANDLE main = 0x10010, tree = 0x10020, list = 0x10030, view = 0x10040;
};

class Host final {
 public:
  Host(const Options& options, MailStore& store);
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // The host of this process, or nullptr outside a session.
  static Host* Current();

  const Options& options() const { return options_; }
  MailStore& store() { return store_; }
  std::string DataFolder() const { return store_.DataFolder(); }
  std::string TempFolder() const { return store_.DataFolder() + "Temp" + platform::kSeparator; }
  const Windows& windows() const { return windows_; }
  // The session's desktop windows (KXA_GetWindowHandles gives them).
  void SetWindows(const Windows& windows) { windows_ = windows; }

  // Current mailbox, folder, mail and the selection (mail IDs of the current folder, in order).
  std::string currentMailbox, currentFolder, currentMail;
  std::vector<std::string> selection;
  bool SetCurrentFolder(const std::string& ref);   // a folder reference (mail_store.hpp)
  bool SetCurrentMail(const std::string& mailId);  // also makes it the only selected mail
  // A mail reference from the command line: a mail ID ('/' allowed), a
  // folder alias path ("inbox/00000001.eml") or a file name of the current folder.
  std::optional<std::string> ResolveMailRef(const std::string& ref);

  // Commands registered by plug-ins, by ID.
  std::map<int, RegisteredCommand> commands;
  int RegisterCommand(const std::string& help, int menuType, KXCommandProc proc);
  // The plug-in whose callback is running (named in registrations and messages).
  std::string activePlugin;

  // Compose windows by handle.
  std::map<KXHANDLE, ComposeWindow> composeWindows;
  KXHANDLE OpenCompose(const std::string& url);
  void SaveDraft(ComposeWindow& window);
  // The compose windows changed since this was last asked, in handle order;
  // each is then counted as shown.
  std::vector<const ComposeWindow*> TakeUnshownComposeWindows();
  std::function<void(KXHANDLE)> onComposeOpened;  // calls the plug-ins' KXC_OnOpenCompose

  std::vector<std::string> statusTexts;  // every KXA_SetMessageText text in order, CP932
  std::vector<std::string> hostCommands;  // KXA_Command texts, CP932

  // Host-owned blocks (KXA_Alloc and every text the host hands out).
  void* Alloc(int size);
  void* ReAlloc(void* block, int size);
  void Free(void* block);
  bool Owns(const void* block) const { return blocks_.count(const_cast<void*>(block)) != 0; }
  char* Text(const std::string& text);  // a host-allocated copy
  std::size_t LiveBlocks() const { return blocks_.size(); }

  // A line on the host's event stream (stderr), UTF-8. `chatter` lines are
  // left out with --quiet.
  void Event(const std::string& utf8, bool chatter = true) const;

 private:
  const Options& options_;
  MailStore& store_;
  Windows windows_;
  int nextCommandId_ = 40001;
  KXHANDLE nextCompose_ = 0x20000;
  std::set<void*> blocks_;
};

}  // namespace kestrix
