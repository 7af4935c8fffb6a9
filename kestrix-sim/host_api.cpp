// The KXA_ functions of kxa.h with C linkage, exported from the executable
// (ENABLE_EXPORTS) so that plug-ins bind them with dlopen(nullptr) + dlsym.
// Each is a thin shell over Host: it tolerates null pointers and bad
// handles, answers "none" outside a session, and lets no exception out.
#include <algorithm>
#include <cstring>

#include "kestrix-sim/converters.hpp"
#include "kestrix-sim/host.hpp"
#include "kestrix-sim/message.hpp"
#include "platform/files.hpp"
#include "platform/text_codec.hpp"
#include "plugin/host/kxa.h"

using kestrix::Host;

namespace {

// Runs `body` with the session's host; `fallback` outside a session or on an error.
template <class T, class F>
T WithHost(T fallback, F body) {
  // Exceptions thrown by body, std::bad_alloc among them, are caught so they never cross the C
  // boundary into a plug-in; they are logged as non-chatter.
  Host* host = Host::Current();
  if (!host) return fallback;
  try {
    return body(*host);
  } catch (...) {
    host->Event("[host] internal error in a KXA_ function", false);
    return fallback;
  }
}

std::string Str(const char* text) { return text ? std::string(text) : std::string(); }

// Copies into a caller's buffer of `size` bytes: at most size-1 bytes, never
// half a double-byte character, always zero-terminated.
int CopyOut(char* buffer, int size, const std::string& text) {
  // A null buffer or a size of 0 or less writes nothing and returns 0.
  if (!buffer || size <= 0) return 0;
  // size-1 leaves room for the terminator. With size 4 and "ab" followed by one double-byte
  // character, the limit is 3, but 3 bytes would split the character, so 2 bytes are copied, "ab"
  // ends in a zero, and 2 is returned.
  const std::size_t n = kestrix::Cp932SafeLength(text, static_cast<std::size_t>(size - 1));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

std::string Utf8(const std::string& cp932) { return platform::Cp932ToUtf8(cp932); }

std::string MailOrCurrent(Host& h, const char* mailId) {
  // A null or empty ID means the current mail. An ID that NormalizeId rejects becomes the empty
  // string and is passed on as that.
  if (!mailId || !*mailId) return h.currentMail;
  return kestrix::MailStore::NormalizeId(mailId).value_or("");
}

kestrix::ComposeWindow* Compose(Host& h, KXHANDLE window) {
  auto it = h.composeWindows.find(window);
  // Null when the handle is not an open compose window.
  return it == h.composeWindows.end() ? nullptr : &it->second;
}

char* ConvertText(const char* text, int encode, std::string (*decode)(const std::string&),
                  std::string (*encodeFn)(const std::string&)) {
  // Null text gives null before the host is looked up. The result is a host-owned block that
  // KXA_Free accepts.
  if (!text) return nullptr;
  return WithHost<char*>(nullptr, [&](Host& h) { return h.Text(encode ? encodeFn(text) : decode(text)); });
}

// These adapters fix the iconv charset name so they fit ConvertText's function-pointer type.
// B64Encode exists because a function pointer carries no default argument; it binds the line
// length of 76 with CR LF breaks.
std::string Utf8ToCp932(const std::string& s) { return kestrix::CharsetToCp932(s, "UTF-8"); }
std::string Cp932ToUtf8(const std::string& s) { return kestrix::Cp932ToCharset(s, "UTF-8"); }
std::string Utf7ToCp932(const std::string& s) { return kestrix::CharsetToCp932(s, "UTF-7"); }
std::string Cp932ToUtf7(const std::string& s) { return kestrix::Cp932ToCharset(s, "UTF-7"); }
std::string Latin1ToCp932(const std::string& s) { return kestrix::CharsetToCp932(s, "ISO-8859-1"); }
std::string Cp932ToLatin1(const std::string& s) { return kestrix::Cp932ToCharset(s, "ISO-8859-1"); }
std::string B64Encode(const std::string& s) { return kestrix::Base64Encode(s); }

int ConvertFile(const char* outFile, const char* inFile, std::string (*fn)(const std::string&)) {
  if (!outFile || !inFile) return 0;
  return WithHost(0, [&](Host&) {
    // The whole input is read into memory and converted in one step. The result is 0 when the
    // input cannot be read or the output cannot be written.
    const auto input = platform::ReadFile(inFile);
    if (!input) return 0;
    return platform::WriteScratchFile(outFile, fn(*input)) ? 1 : 0;
  });
}

// What the mail client does for its own commands, as the command line shows it.
const char* HostCommandEffect(const std::string& command) {
  // Names match exactly and case-sensitively. An unknown command gets nullptr, and its event then
  // shows only the command text.
  static const std::pair<const char*, const char*> kEffects[] = {
      {"SetRead", "the selected mails were marked as read"},
      {"FilterSelected", "the selected mails were run through the filters"},
      {"ReceiveNew", "new mail was fetched from every account"},
      {"Compose", "a new compose window was opened"},
      {"Reply", "a reply to the current mail was opened"},
      {"ReplyAll", "a reply to all recipients of the current mail was opened"},
      {"Forward", "the current mail was opened for forwarding"},
      {"MaximizeView", "the message view was maximised"},
      {"GoForward", "the next mail was shown"},
      {"GoBack", "the previous mail was shown"},
      {"Delete", "the selected mails were deleted"},
      {"PrintPreview", "the print preview of the current mail was opened"},
      {"SwitchAccount", "the next mailbox was made current"},
  };
  for (const auto& [name, effect] : kEffects)
    if (command == name) return effect;
  return nullptr;
}

}  // namespace

extern "C" {

int KX_CALL KXA_NextUnread(int backScroll, int goNext) {
  return WithHost(0, [&](Host& h) {
    // Scans the mails that follow the current one in folder order, or precede it when backScroll
    // reverses the list. Without a current mail in the list, the scan starts at the first mail, or
    // at the last when backScroll is set. It does not wrap around.
    auto ids = h.store().MailIds(h.currentFolder);
    if (backScroll) std::reverse(ids.begin(), ids.end());
    auto it = std::find(ids.begin(), ids.end(), h.currentMail);
    it = it == ids.end() ? ids.begin() : std::next(it);
    for (; it != ids.end(); ++it) {
      // Bit 0 set means read. A mail whose status the store cannot give counts as read, since
      // value_or(1) is used.
      if ((h.store().Status(*it).value_or(1) & 1) == 0) {
        // SetCurrentMail also makes the found mail the only selected one.
        if (goNext) h.SetCurrentMail(*it);
        return 1;
      }
    }
    return 0;
  });
}

char* KX_CALL KXA_GetVersion(void) { return WithHost<char*>(nullptr, [](Host& h) { return h.Text(h.options().hostVersion); }); }

int KX_CALL KXA_Command(KXHANDLE window, const char* command) {
  return WithHost(0, [&](Host& h) {
    // Every text is recorded, known or not; nothing is carried out beyond the event, and the
    // result is 1 inside a session.
    h.hostCommands.push_back(Str(command));
    const char* done = HostCommandEffect(Str(command));
    h.Event("[command] " + Utf8(Str(command)) + (done ? std::string(": ") + done : std::string()));
    return 1;
  });
}

int KX_CALL KXA_GetWindowHandles(KXHANDLE* main, KXHANDLE* tree, KXHANDLE* list, KXHANDLE* view) {
  return WithHost(0, [&](Host& h) {
    // Each out-pointer is filled only when it is not null, so a caller may ask for just the
    // windows it needs.
    if (main) *main = h.windows().main;
    if (tree) *tree = h.windows().tree;
    if (list) *list = h.windows().list;
    if (view) *view = h.windows().view;
    return 1;
  });
}

int KX_CALL KXA_RegisterCommand(const char* help, int menuType, KXCommandProc proc) {
  // IDs start at 40001, so the 0 given outside a session never matches a command.
  return WithHost(0, [&](Host& h) { return h.RegisterCommand(Str(help), menuType, proc); });
}

int KX_CALL KXA_RegisterUICallback(int commandId, KXUICallbackProc proc) {
  return WithHost(0, [&](Host& h) {
    auto it = h.commands.find(commandId);
    // An unknown command ID is refused with 0; a second registration for the same command replaces
    // the callback.
    if (it == h.commands.end()) return 0;
    it->second.uiCallback = proc;
    return 1;
  });
}

char* KX_CALL KXA_GetDataFolder(void) { return WithHost<char*>(nullptr, [](Host& h) { return h.Text(h.DataFolder()); }); }
char* KX_CALL KXA_GetTempFolder(void) { return WithHost<char*>(nullptr, [](Host& h) { return h.Text(h.TempFolder()); }); }

char* KX_CALL KXA_GetCurrentMailBox(void) {
  return WithHost<char*>(nullptr, [](Host& h) { return h.Text(h.currentMailbox); });
}

int KX_CALL KXA_SetCurrentMailBox(const char* mailBox) {
  return WithHost(0, [&](Host& h) {
    std::string name = kestrix::MailStore::MailboxOf(Str(mailBox));
    if (name.empty()) return 0;
    // When the name is not found, ".mb" goes in before its last character, so "Work\" is tried as
    // "Work.mb\".
    if (!h.store().FolderExists(name)) name.insert(name.size() - 1, ".mb");
    if (!h.store().FolderExists(name)) return 0;
    // The mailbox is entered at its inbox folder.
    return h.SetCurrentFolder(name + kestrix::kInboxName + "\\") ? 1 : 0;
  });
}

char* KX_CALL KXA_GetCurrentFolder(void) {
  return WithHost<char*>(nullptr, [](Host& h) { return h.Text(h.currentFolder); });
}

int KX_CALL KXA_SetCurrentFolder(const char* folderId) {
  return WithHost(0, [&](Host& h) {
    const auto folder = h.store().ResolveFolder(Str(folderId), h.currentMailbox, false, false);
    return folder && h.SetCurrentFolder(*folder) ? 1 : 0;
  });
}

char* KX_CALL KXA_GetFolderDisplayName(const char* folderId) {
  return WithHost<char*>(nullptr, [&](Host& h) -> char* {
    const auto id = kestrix::MailStore::NormalizeId(Str(folderId));
    // Null when the ID cannot be normalised or the folder does not exist.
    if (!id || !h.store().FolderExists(*id)) return nullptr;
    return h.Text(h.store().DisplayName(*id));
  });
}

int KX_CALL KXA_SetMessageText(KXHANDLE window, const char* text) {
  return WithHost(0, [&](Host& h) {
    // Each text is appended to statusTexts, so the whole sequence of status lines stays available
    // in order.
    h.statusTexts.push_back(Str(text));
    h.Event("[status] " + Utf8(h.statusTexts.back()));
    return 1;
  });
}

char* KX_CALL KXA_GetCurrentMail(void) {
  // Gives null rather than an empty text when there is no current mail.
  return WithHost<char*>(nullptr, [](Host& h) { return h.currentMail.empty() ? nullptr : h.Text(h.currentMail); });
}

int KX_CALL KXA_SetCurrentMail(const char* mailId) {
  return WithHost(0, [&](Host& h) { return h.SetCurrentMail(Str(mailId)) ? 1 : 0; });
}

int KX_CALL KXA_GetNextMail(int start, char* buffer, int size, int selected) {
  return WithHost(-1, [&](Host& h) {
    // The list is rebuilt on every call, so mails added or moved between calls shift the indices.
    const auto ids = selected ? h.selection : h.store().MailIds(h.currentFolder);
    // Any negative start begins at index 0, and the index returned is the start of the next call.
    // With mails A and B, start -1 gives A and 0, start 0 gives B and 1, and start 1 gives "" and
    // -1.
    const std::size_t next = start < 0 ? 0 : static_cast<std::size_t>(start) + 1;
    if (next >= ids.size()) {
      CopyOut(buffer, size, "");
      return -1;
    }
    CopyOut(buffer, size, ids[next]);
    return static_cast<int>(next);
  });
}

int KX_CALL KXA_SetSel(const char* mailId, int select) {
  return WithHost(0, [&](Host& h) {
    // A null or empty ID clears the whole selection.
    if (!mailId || !*mailId) {
      h.selection.clear();
      return 1;
    }
    const auto id = kestrix::MailStore::NormalizeId(mailId);
    // Only stored mails of the current folder can be selected or deselected.
    if (!id || kestrix::MailStore::FolderOfMail(*id) != h.currentFolder || !h.store().Entry(*id)) return 0;
    auto it = std::find(h.selection.begin(), h.selection.end(), *id);
    // Selecting twice adds no duplicate, and new mails go to the end, so the selection keeps the
    // order of selecting.
    if (select && it == h.selection.end()) h.selection.push_back(*id);
    if (!select && it != h.selection.end()) h.selection.erase(it);
    return 1;
  });
}

int KX_CALL KXA_AppendMessage(const char* folderId, const char* data) {
  if (!data) return 0;
  return WithHost(0, [&](Host& h) {
    const auto folder = h.store().ResolveFolder(Str(folderId), h.currentMailbox, false, true);
    const auto id = folder ? h.store().Add(*folder, data) : std::nullopt;
    // The event names the ID the store gave the new mail.
    if (id) h.Event("[append] " + Utf8(*id));
    return id ? 1 : 0;
  });
}

int KX_CALL KXA_MoveSelectedMessages(const char* folderId, int copy) {
  return WithHost(0, [&](Host& h) {
    const std::string ref = Str(folderId);
    const auto folder = ref.empty() ? std::nullopt : h.store().ResolveFolder(ref, h.currentMailbox, false, true);
    if (!folder) {
      h.Event("[move] no such folder: " + Utf8(ref), false);
      return 0;
    }
    int done = 0;
    // The loop runs over a copy because moved mails are erased from h.selection as it goes.
    const auto selected = h.selection;
    for (const auto& id : selected) {
      const auto newId = h.store().Move(id, *folder, copy != 0);
      if (!newId) continue;
      ++done;
      h.Event(std::string(copy ? "[copy] " : "[move] ") + Utf8(id) + " -> " + Utf8(*newId));
      // A move that gives the mail a new ID takes the old ID out of the selection and clears the
      // current mail if it was that mail. Copies and failed moves leave both alone, and new IDs
      // are not selected.
      if (!copy && *newId != id) {
        std::erase(h.selection, id);
        if (h.currentMail == id) h.currentMail.clear();
      }
    }
    // Counts only the mails the store moved or copied.
    return done;
  });
}

int KX_CALL KXA_GetStatus(const char* mailId) {
  // -1 when the mail is unknown or when there is no current mail.
  return WithHost(-1, [&](Host& h) { return h.store().Status(MailOrCurrent(h, mailId)).value_or(-1); });
}

KXHANDLE KX_CALL KXA_ComposeMail(const char* url) {
  return WithHost<KXHANDLE>(0, [&](Host& h) { return h.OpenCompose(Str(url)); });
}

char* KX_CALL KXA_GetSource(const char* mailId) {
  return WithHost<char*>(nullptr, [&](Host& h) -> char* {
    const auto source = h.store().Source(MailOrCurrent(h, mailId));
    return source ? h.Text(*source) : nullptr;
  });
}

int KX_CALL KXA_SetSource(const char* mailId, const char* source) {
  if (!source) return 0;
  return WithHost(0, [&](Host& h) { return h.store().Replace(MailOrCurrent(h, mailId), source) ? 1 : 0; });
}

char* KX_CALL KXA_GetHeader(const char* mailId) {
  return WithHost<char*>(nullptr, [&](Host& h) -> char* {
    const auto source = h.store().Source(MailOrCurrent(h, mailId));
    if (!source) return nullptr;
    const std::string header = kestrix::HeaderOf(*source);
    // A source with an empty header gives null rather than an empty text.
    return header.empty() ? nullptr : h.Text(header);
  });
}

char* KX_CALL KXA_GetText(char* mimeType, int size) {
  return WithHost<char*>(nullptr, [&](Host& h) -> char* {
    // Always reads the current mail. ReadableText picks the text to show and its MIME type, and
    // the type is copied into the caller's buffer.
    const auto source = h.store().Source(h.currentMail);
    if (!source) return nullptr;
    std::string type;
    const std::string text = kestrix::ReadableText(*source, &type);
    CopyOut(mimeType, size, type);
    return h.Text(text);
  });
}

int KX_CALL KXA_SetText(int mode, const char* text) {
  if (!text) return 0;
  return WithHost(0, [&](Host& h) {
    const auto source = h.store().Source(h.currentMail);
    if (!source) return 0;
    const std::string header = kestrix::HeaderOf(*source);
    const std::string eol = kestrix::LineEndOf(*source);
    // The new text replaces the whole body; the header is kept, with the source's own line end as
    // the separator before the body.
    return h.store().Replace(h.currentMail, header + eol + text) ? 1 : 0;
  });
}

int KX_CALL KXA_GetSpecifiedHeader(const char* field, char* buffer, int size) {
  return WithHost(0, [&](Host& h) {
    const auto source = h.store().Source(h.currentMail);
    // A null field name or a missing current mail counts as a missing field.
    const auto value = source && field ? kestrix::HeaderField(kestrix::HeaderOf(*source), field) : std::nullopt;
    CopyOut(buffer, size, value.value_or(""));
    // Returns the full value length even when the buffer holds less, so a caller can tell the
    // value was cut; 0 when the field is missing.
    return value ? static_cast<int>(std::strlen(value->c_str())) : 0;
  });
}

int KX_CALL KXA_SetSpecifiedHeader(const char* field, const char* value) {
  if (!field || !*field) return 0;
  return WithHost(0, [&](Host& h) {
    const auto source = h.store().Source(h.currentMail);
    if (!source) return 0;
    // A null value sets the field to an empty value.
    if (!h.store().Replace(h.currentMail, kestrix::SetHeaderField(*source, field, Str(value)))) return 0;
    h.Event("[header] " + Utf8(h.currentMail) + " " + Utf8(field) + ": " + Utf8(Str(value)));
    return 1;
  });
}

int KX_CALL KXA_CompGetCharSet(KXHANDLE window, char* buffer, int size) {
  return WithHost(0, [&](Host& h) {
    if (!Compose(h, window)) return 0;
    // Any open compose window reports ISO-2022-JP.
    CopyOut(buffer, size, "ISO-2022-JP");
    return 1;
  });
}

char* KX_CALL KXA_CompGetSource(KXHANDLE window) {
  return WithHost<char*>(nullptr, [&](Host& h) -> char* {
    auto* w = Compose(h, window);
    return w ? h.Text(w->Source()) : nullptr;
  });
}

char* KX_CALL KXA_CompGetHeader(KXHANDLE window) {
  return WithHost<char*>(nullptr, [&](Host& h) -> char* {
    auto* w = Compose(h, window);
    return w ? h.Text(kestrix::HeaderOf(w->Source())) : nullptr;
  });
}

int KX_CALL KXA_CompGetSpecifiedHeader(KXHANDLE window, const char* field, char* buffer, int size) {
  return WithHost(0, [&](Host& h) {
    auto* w = Compose(h, window);
    const auto value = w && field ? w->Field(field) : std::nullopt;
    CopyOut(buffer, size, value.value_or(""));
    // Like KXA_GetSpecifiedHeader, returns the full value length whatever the buffer held.
    return value ? static_cast<int>(value->size()) : 0;
  });
}

int KX_CALL KXA_CompSetSpecifiedHeader(KXHANDLE window, const char* field, const char* value) {
  return WithHost(0, [&](Host& h) {
    auto* w = Compose(h, window);
    if (!w || !field || !*field) return 0;
    std::string v = Str(value);
    // CR and LF become blanks so that the value cannot break Source's header lines into extra
    // fields.
    std::replace(v.begin(), v.end(), '\r', ' ');
    std::replace(v.begin(), v.end(), '\n', ' ');
    w->SetField(field, v);
    // Every change to a compose window is written to its draft at once and marks the window as
    // changed.
    h.SaveDraft(*w);
    h.Event("[compose " + std::to_string(w->number) + "] " + Utf8(field) + ": " + Utf8(v));
    return 1;
  });
}

char* KX_CALL KXA_CompGetText(KXHANDLE window, char* mimeType, int size) {
  return WithHost<char*>(nullptr, [&](Host& h) -> char* {
    auto* w = Compose(h, window);
    if (!w) return nullptr;
    // The type is always text/plain; the body comes back as one host-owned text.
    CopyOut(mimeType, size, "text/plain");
    return h.Text(w->body);
  });
}

int KX_CALL KXA_CompSetText(KXHANDLE window, int mode, const char* text) {
  return WithHost(0, [&](Host& h) {
    auto* w = Compose(h, window);
    if (!w) return 0;
    // Mode 0 replaces the body and any other mode appends to it; a null text counts as empty.
    w->body = mode == 0 ? Str(text) : w->body + Str(text);
    h.SaveDraft(*w);
    h.Event("[compose " + std::to_string(w->number) + "] text set (" + std::to_string(w->body.size()) + " bytes)");
    return 1;
  });
}

char* KX_CALL KXA_CompGetAttachedFiles(KXHANDLE window) {
  return WithHost<char*>(nullptr, [&](Host& h) -> char* {
    auto* w = Compose(h, window);
    if (!w) return nullptr;
    std::string list;
    // Paths are joined with CR LF and no trailing line end; a window without attachments gives an
    // empty text, not null.
    for (const auto& a : w->attachments) list += (list.empty() ? "" : "\r\n") + a;
    return h.Text(list);
  });
}

int KX_CALL KXA_CompAttachFile(KXHANDLE window, const char* path, const char* mimeType) {
  return WithHost(0, [&](Host& h) {
    auto* w = Compose(h, window);
    if (!w || !path || !*path) return 0;
    // The path is recorded and saved even when no such file exists; only the result tells whether
    // it exists.
    w->attachments.push_back(path);
    h.SaveDraft(*w);
    h.Event("[compose " + std::to_string(w->number) + "] attached " + Utf8(path));
    return platform::FileExists(path) ? 1 : 0;
  });
}

void* KX_CALL KXA_Alloc(int size) { return WithHost<void*>(nullptr, [&](Host& h) { return h.Alloc(size); }); }
void* KX_CALL KXA_ReAlloc(void* block, int size) {
  return WithHost<void*>(nullptr, [&](Host& h) { return h.ReAlloc(block, size); });
}
void KX_CALL KXA_Free(void* block) {
  // WithHost needs a return type, so 0 is returned and dropped.
  WithHost(0, [&](Host& h) {
    h.Free(block);
    return 0;
  });
}

char* KX_CALL KXA_ISO_2022_JP(const char* text, int encode) {
  return ConvertText(text, encode, kestrix::Iso2022JpToCp932, kestrix::Cp932ToIso2022Jp);
}
char* KX_CALL KXA_EUC_JP(const char* text, int encode) {
  return ConvertText(text, encode, kestrix::EucJpToCp932, kestrix::Cp932ToEucJp);
}
char* KX_CALL KXA_UTF_8(const char* text, int encode) { return ConvertText(text, encode, Utf8ToCp932, Cp932ToUtf8); }
char* KX_CALL KXA_UTF_7(const char* text, int encode) { return ConvertText(text, encode, Utf7ToCp932, Cp932ToUtf7); }
char* KX_CALL KXA_ISO_8859_1(const char* text, int encode) {
  return ConvertText(text, encode, Latin1ToCp932, Cp932ToLatin1);
}

int KX_CALL KXA_B64Convert(const char* outFile, const char* inFile, int encode) {
  return ConvertFile(outFile, inFile, encode ? B64Encode : kestrix::Base64Decode);
}
int KX_CALL KXA_QPConvert(const char* outFile, const char* inFile, int encode) {
  return ConvertFile(outFile, inFile, encode ? kestrix::QuotedPrintableEncode : kestrix::QuotedPrintableDecode);
}
char* KX_CALL KXA_B64Text(const char* text, int encode) {
  return ConvertText(text, encode, kestrix::Base64Decode, B64Encode);
}
char* KX_CALL KXA_QPText(const char* text, int encode) {
  return ConvertText(text, encode, kestrix::QuotedPrintableDecode, kestrix::QuotedPrintableEncode);
}

int KX_CALL KXA_MIMEHeader(const char* in, char* charSet, char* out, int size, int encode) {
  return WithHost(0, [&](Host&) {
    // When encoding, at most 64 bytes of charSet are read, and no terminator is needed within
    // them. An empty charset makes EncodeMimeHeader use its default.
    std::string charset = charSet && encode ? std::string(charSet, strnlen(charSet, 64)) : "";
    std::string result;
    if (encode) {
      result = kestrix::EncodeMimeHeader(Str(in), charset);
    } else {
      result = kestrix::DecodeMimeHeader(Str(in), &charset);
      // The caller's charSet is taken to hold 64 bytes, so at most 63 bytes of the first encoded
      // word's charset are written, followed by a zero.
      if (charSet) CopyOut(charSet, 64, charset);
    }
    // Returns the number of bytes copied into out.
    return CopyOut(out, size, result);
  });
}

char* KX_CALL KXA_SerializeRcpts(const char* recipients) {
  return WithHost<char*>(nullptr, [&](Host& h) {
    // "Name <a@x>, b@y" -> "a@x,b@y": the bare addresses, comma-separated.
    std::string text = Str(recipients), out;
    std::size_t pos = 0;
    while (pos < text.size()) {
      std::size_t end = pos;
      bool quoted = false;
      // Commas and semicolons inside double quotes do not end an item, so a quoted name such as
      // "Doe, J" stays whole.
      while (end < text.size() && (quoted || (text[end] != ',' && text[end] != ';'))) {
        if (text[end] == '"') quoted = !quoted;
        ++end;
      }
      std::string item = text.substr(pos, end - pos);
      // Takes the text between the first '<' and the next '>', or to the end of the item when no
      // '>' follows.
      if (const auto lt = item.find('<'); lt != std::string::npos)
        item = item.substr(lt + 1, item.find('>', lt) == std::string::npos ? std::string::npos : item.find('>', lt) - lt - 1);
      const auto b = item.find_first_not_of(" \t\r\n");
      if (b != std::string::npos) {
        item = item.substr(b, item.find_last_not_of(" \t\r\n") - b + 1);
        // Items without '@' after trimming are dropped. For example, "Doe, J" <j@x>; k@y, group
        // gives "j@x,k@y".
        if (item.find('@') != std::string::npos) out += (out.empty() ? "" : ",") + item;
      }
      pos = end + 1;
    }
    return h.Text(out);
  });
}

int KX_CALL KXA_Connect(int online) {
  return WithHost(0, [&](Host& h) {
    // The request is logged either way; --offline makes it fail with 0.
    h.Event(std::string("[connect] ") + (online ? "online" : "offline") + (h.options().offline ? " (refused: --offline)" : ""));
    return h.options().offline ? 0 : 1;
  });
}

int KX_CALL KXA_SetStatus(const char* mailId, int set, int reset) {
  return WithHost(0, [&](Host& h) {
    const std::string id = MailOrCurrent(h, mailId);
    // The set and reset masks go to the store unchanged; an empty or null ID means the current
    // mail.
    if (!h.store().SetStatus(id, set, reset)) return 0;
    h.Event("[status-bits] " + Utf8(id) + " set " + std::to_string(set) + " reset " + std::to_string(reset));
    return 1;
  });
}

}  // extern "C"
