/*
 * Implements ComposeWindow's text forms and the Host that the KXA_ functions act on. A
 * process-wide pointer, set by the Host constructor, lets Host::Current find the live session; the
 * destructor clears it only while it still points there. Host changes the current folder, mail and
 * selection together and resolves mail references through MailStore. It builds compose windows
 * from mailto URLs and saves each one as a numbered draft. It records every block it allocates in
 * blocks_, so ReAlloc and Free can refuse pointers it did not hand out and the destructor can
 * release the blocks plug-ins never freed.
 */
#include "kestrix-sim/text.hpp"
#include "kestrix-sim/host.hpp"
#include "kestrix-sim/converters.hpp"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "platform/files.hpp"
#include "platform/profile.hpp"
#include "platform/text_codec.hpp"

namespace kestrix {
namespace {

// Points at the most recently constructed Host that is still alive.
Host* current = nullptr;

// A '%' counts as an escape only when two hex digits follow; "%4" at the end or "%zz" stays as
// written.
std::string PercentDecode(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
        std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
      out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// A mailto address list as a To field: the addresses separated by ", ",
// empty entries (",a@x", "a@x,,b@y") left out as a mail client leaves them.
std::string AddressField(const std::string& list) {
  std::string field;
  for (const auto& part : SplitNonEmpty(list, ",")) {
    const std::string address = TrimBlanks(part);
    // Entries that trim to nothing are dropped as well, so "a@x, ,b@y" gives "a@x, b@y".
    if (!address.empty()) field += (field.empty() ? "" : ", ") + address;
  }
  return field;
}

// CP932 (or ISO-2022-JP, when the text carries its escapes) as UTF-8 for the
// terminal, with control characters shown as '?' so that text from a mail
// cannot drive the terminal.
std::string TerminalText(const std::string& text) {
  // An ESC byte is taken as the sign of ISO-2022-JP, which is first brought to CP932 so that a
  // single CP932-to-UTF-8 step serves both.
  std::string utf8 = platform::Cp932ToUtf8(text.find('\x1b') != std::string::npos ? Iso2022JpToCp932(text) : text);
  for (char& c : utf8)
    if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f) c = '?';
  return utf8;
}

}  // namespace

std::string ComposeWindow::Display(std::size_t bodyLines) const {
  std::string text = "compose: " + draftPath + "\n";
  for (const auto& [name, value] : fields)
    if (Lower(name) != "from") text += "  " + TerminalText(name) + ": " + TerminalText(value) + "\n";
  for (const auto& a : attachments) text += "  attachment: " + TerminalText(a) + "\n";
  std::vector<std::string> lines;
  // Splits on LF and drops a CR before it. A body ending in a line break gives no empty last line,
  // and an empty body gives no lines.
  for (std::size_t pos = 0; pos < body.size();) {
    auto end = body.find('\n', pos);
    if (end == std::string::npos) end = body.size();
    std::string line = body.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    pos = end + 1;
  }
  for (std::size_t i = 0; i < lines.size() && i < bodyLines; ++i) text += "  | " + TerminalText(lines[i]) + "\n";
  // With 10 body lines and bodyLines 6, four lines are shown and "... (4 more lines)" follows.
  if (lines.size() > bodyLines) text += "  | ... (" + std::to_string(lines.size() - bodyLines) + " more lines)\n";
  return text;
}

std::string ComposeWindow::Source() const {
  std::string text;
  // Attachments go out as X-Kestrix-Attachment header lines, so the header part of the source
  // (KXA_CompGetHeader) lists them too.
  for (const auto& [name, value] : fields) text += name + ": " + value + "\r\n";
  for (const auto& a : attachments) text += "X-Kestrix-Attachment: " + a + "\r\n";
  return text + "\r\n" + body;
}

std::optional<std::string> ComposeWindow::Field(const std::string& name) const {
  // Names compare case-insensitively and the first match wins.
  for (const auto& [n, v] : fields)
    if (Lower(n) == Lower(name)) return v;
  return std::nullopt;
}

void ComposeWindow::SetField(const std::string& name, const std::string& value) {
  // An existing field keeps its place and its spelling; a new one is appended with the spelling
  // given.
  for (auto& [n, v] : fields)
    if (Lower(n) == Lower(name)) {
      v = value;
      return;
    }
  fields.emplace_back(name, value);
}

Host::Host(const Options& options, MailStore& store) : options_(options), store_(store) { current = this; }

Host::~Host() {
  for (void* block : blocks_) std::free(block);
  // The check keeps a newer Host's registration when an older one is destroyed later.
  if (current == this) current = nullptr;
}

Host* Host::Current() { return current; }

bool Host::SetCurrentFolder(const std::string& ref) {
  const auto folder = store_.ResolveFolder(ref, currentMailbox, true, false);
  if (!folder) return false;
  // The selection holds mails of the current folder only, so moving to another folder clears it
  // along with the current mail. The mailbox is updated even when the folder stays the same.
  if (*folder != currentFolder) {
    currentFolder = *folder;
    currentMail.clear();
    selection.clear();
  }
  currentMailbox = MailStore::MailboxOf(*folder);
  return true;
}

bool Host::SetCurrentMail(const std::string& mailId) {
  const auto id = MailStore::NormalizeId(mailId);
  if (!id || !store_.Entry(*id)) return false;
  // The folder is taken from the mail ID itself, so choosing a mail in another folder also moves
  // the current folder and mailbox.
  const std::string folder = MailStore::FolderOfMail(*id);
  if (folder != currentFolder) {
    currentFolder = folder;
    currentMailbox = MailStore::MailboxOf(folder);
  }
  currentMail = *id;
  selection = {*id};
  return true;
}

std::optional<std::string> Host::ResolveMailRef(const std::string& ref) {
  const auto id = MailStore::NormalizeId(ref);
  if (!id || id->empty()) return std::nullopt;
  // A reference that is already a stored mail ID is used as it is. Otherwise it is split into
  // folder part and file name, and an empty folder part means the current folder.
  if (store_.Entry(*id)) return id;
  // "inbox\00000001.eml", "Spam\00000001.eml", or a file of the current folder.
  const std::string folderRef = MailStore::FolderOfMail(*id);
  const std::string file = MailStore::FileOfMail(*id);
  const auto folder =
      folderRef.empty() ? std::optional<std::string>(currentFolder) : store_.ResolveFolder(folderRef, currentMailbox, true, false);
  if (folder && store_.Entry(*folder + file)) return *folder + file;
  return std::nullopt;
}

int Host::RegisterCommand(const std::string& help, int menuType, KXCommandProc proc) {
  // IDs count up from 40001 for each Host and are never reused; registering the same help text
  // twice gives two commands.
  const int id = nextCommandId_++;
  commands[id] = RegisteredCommand{id, help, menuType, proc, nullptr, activePlugin};
  return id;
}

KXHANDLE Host::OpenCompose(const std::string& url) {
  ComposeWindow window;
  // Window numbers follow the count of windows opened so far, so the first window is number 1.
  window.number = static_cast<int>(composeWindows.size()) + 1;
  std::string rest = url;
  // The "mailto:" prefix is matched case-insensitively. The To part runs up to the first '?', and
  // the query after it is read as '&'-separated key=value pairs.
  if (Lower(rest.substr(0, 7)) == "mailto:") rest = rest.substr(7);
  std::string to = rest.substr(0, rest.find('?'));
  const std::string query = rest.find('?') == std::string::npos ? "" : rest.substr(rest.find('?') + 1);
  // From is the MailAddress of the current mailbox's Mailbox.ini, or empty when that value is
  // missing.
  const std::string ini = store_.FolderPath(currentMailbox) + "Mailbox.ini";
  window.fields = {{"From", platform::ReadProfileValue(ini, "Account", "MailAddress", "")},
                   {"To", AddressField(PercentDecode(to))},
                   {"Subject", ""}};
  std::size_t pos = 0;
  while (pos < query.size()) {
    const auto amp = query.find('&', pos);
    const std::string pair = query.substr(pos, amp == std::string::npos ? std::string::npos : amp - pos);
    const auto eq = pair.find('=');
    const std::string key = Lower(pair.substr(0, eq));
    const std::string value = eq == std::string::npos ? "" : PercentDecode(pair.substr(eq + 1));
    // Subject, Cc and Bcc get their usual capitalisation, and other keys keep theirs. Because
    // SetField matches case-insensitively, "to=b@y" replaces the To field built from the address
    // part, and a repeated key keeps its last value. Empty keys, as in "&&", are ignored.
    if (key == "body") window.body = value;
    else if (!key.empty()) window.SetField(key == "subject" ? "Subject" : key == "cc" ? "Cc" : key == "bcc" ? "Bcc" : pair.substr(0, eq), value);
    if (amp == std::string::npos) break;
    pos = amp + 1;
  }
  const std::string drafts = DataFolder() + "Drafts" + platform::kSeparator;
  platform::CreateFolders(drafts);
  // Takes the first name from 0001.eml upwards with no file; SaveDraft writes that file, so the
  // next window takes the next name.
  for (int n = 1;; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "%04d.eml", n);
    if (!platform::FileExists(drafts + name)) {
      window.draftPath = drafts + name;
      break;
    }
  }
  // Pre-increment makes the first handle 0x20001.
  const KXHANDLE handle = ++nextCompose_;
  composeWindows[handle] = window;
  // The draft is written before the event and onComposeOpened, so the plug-ins' callback finds the
  // window and its file.
  SaveDraft(composeWindows[handle]);
  Event("[compose " + std::to_string(window.number) + "] opened to " + platform::Cp932ToUtf8(PercentDecode(to)) +
        ", draft " + window.draftPath);
  if (onComposeOpened) onComposeOpened(handle);
  return handle;
}

void Host::SaveDraft(ComposeWindow& window) {
  // The window counts as changed even when the write fails.
  window.unshown = true;
  if (!platform::WriteFileAtomic(window.draftPath, window.Source()))
    Event("[compose " + std::to_string(window.number) + "] cannot write the draft " + window.draftPath, false);
}

std::vector<const ComposeWindow*> Host::TakeUnshownComposeWindows() {
  std::vector<const ComposeWindow*> windows;
  for (auto& [handle, window] : composeWindows) {
    if (!window.unshown) continue;
    window.unshown = false;
    // Pointers into the std::map stay valid until that window's entry is erased.
    windows.push_back(&window);
  }
  return windows;
}

void* Host::Alloc(int size) {
  if (size < 0) return nullptr;
  // One extra zeroed byte lies past the requested size, so a copied text of size bytes ends in a
  // zero; size 0 gives a one-byte block.
  void* block = std::calloc(static_cast<std::size_t>(size) + 1, 1);
  if (block) blocks_.insert(block);
  return block;
}

void* Host::ReAlloc(void* block, int size) {
  // A null block acts as Alloc. A block not in blocks_ is refused with an event.
  if (!block) return Alloc(size);
  if (size < 0 || !blocks_.count(block)) {
    Event("[alloc] KXA_ReAlloc of a block the host did not hand out (ignored)", false);
    return nullptr;
  }
  void* moved = std::realloc(block, static_cast<std::size_t>(size) + 1);
  // When realloc fails, the old block stays registered and still belongs to the caller.
  if (!moved) return nullptr;
  blocks_.erase(block);
  blocks_.insert(moved);
  return moved;
}

void Host::Free(void* block) {
  if (!block) return;
  // Null is ignored. A pointer not in blocks_, such as one already freed, is logged and left
  // alone.
  if (!blocks_.erase(block)) {
    Event("[alloc] KXA_Free of a block the host did not hand out (ignored)", false);
    return;
  }
  std::free(block);
}

char* Host::Text(const std::string& text) {
  // The zero byte that Alloc adds ends the copy, so the result is a zero-terminated C string.
  char* block = static_cast<char*>(Alloc(static_cast<int>(text.size())));
  if (block) std::copy(text.begin(), text.end(), block);
  return block;
}

void Host::Event(const std::string& utf8, bool chatter) const {
  // Lines that are not chatter, such as errors, show even with --quiet.
  if (chatter && options_.quiet) return;
  std::cerr << utf8 << '\n';
  std::cerr.flush();
}

}  // namespace kestrix
