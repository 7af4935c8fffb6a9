/*
 * Wraps host API calls for the plug-in's own units and logs around header setting, commands and
 * composing. ComposeHostMail opens a compose window for an escaped mailto address, then fills the
 * body, the attachment and the subject in that order.
 */
#include "plugin/core/host_ops.hpp"

#include <stdexcept>
#include <vector>

#include "plugin/core/log.hpp"
#include "plugin/core/text.hpp"
#include "plugin/host/kestrix_api.hpp"

namespace sparrel {

std::string KxaDisplayName(const std::string& folderId) { return Api().FolderDisplayName(folderId); }
std::string KxaDataFolder() { return Api().DataFolder(); }
std::string KxaCurrentMailFolder() { return Api().CurrentMailBox(); }

void KxaSetHeader(const std::string& field, const std::string& value) {
  try {
    // A zero answer from the host is raised as an error, so the same catch logs it with the field
    // and the value; nothing reaches the caller.
    if (Api().KXA_SetSpecifiedHeader(field.c_str(), value.c_str()) == 0) throw std::runtime_error("refused");
  } catch (...) {
    Log(" [SetHeader]Error! " + field + " " + value);
  }
}

void KxaCommand(const std::string& command) {
  Log(" [Command]" + command + " Start");
  Api().KXA_Command(0, command.c_str());
  Log(" [Command]OK");
}

std::string KxaISO_2022_JP(const std::string& text, int flag) { return Api().Convert(Api().KXA_ISO_2022_JP, text, flag); }

KXHANDLE ComposeHostMail(const std::string& to, const std::string& body, const std::string& attachment,
                         const std::string& subject, int mode,
                         const std::function<std::string(const std::string&)>& fillSubject) {
  Log(" [ComposeMail]Start");
  // Destinations come from pages and templates: a "?" or "%" in them must
  // not turn into the address's query (a body, a Cc) or an escape.
  std::string url = "mailto:";
  // Only "%" and "?" are escaped: "a?b%c" becomes "mailto:a%3Fb%25c", and every other character
  // passes through unchanged.
  for (const char c : to) url += c == '%' ? std::string("%25") : c == '?' ? std::string("%3F") : std::string(1, c);
  const KXHANDLE window = Api().KXA_ComposeMail(url.c_str());
  if (!body.empty()) Api().KXA_CompSetText(window, mode, body.c_str());
  if (!attachment.empty()) Api().KXA_CompAttachFile(window, attachment.c_str(), nullptr);
  if (!subject.empty()) {
    Api().KXA_CompSetSpecifiedHeader(window, "Subject", subject.c_str());
    if (fillSubject) {
      // The subject is read back through a 1024-byte buffer. Its last byte is forced to zero so
      // the text ends inside the buffer even when the host filled all of it.
      std::vector<char> buffer(1024, '\0');
      Api().KXA_CompGetSpecifiedHeader(window, "Subject", buffer.data(), static_cast<int>(buffer.size()));
      buffer.back() = '\0';
      // fillSubject gets the subject as the window holds it after the first set, trimmed, and its
      // answer replaces it.
      const std::string filled = fillSubject(Trim(buffer.data()));
      Api().KXA_CompSetSpecifiedHeader(window, "Subject", filled.c_str());
    }
  }
  Log(" [ComposeMail]OK");
  return window;
}

}  // namespace sparrel
