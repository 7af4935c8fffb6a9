// TKestrixAPI: the host functions bound by name when the library loads, with
// std::string wrappers that free the host's texts.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "plugin/host/kxa.h"

namespace sparrel {

struct TKestrixAPI {
#define KXA_POINTER(ret, name, args) ret(KX_CALL* name) args = nullptr;
  KXA_FUNCTIONS(KXA_POINTER)
#undef KXA_POINTER

  // Looks every function up in binding order; false when one is missing or
  // the host's version is too old (see VersionAccepted).
  bool Bind(const std::function<void*(const char*)>& lookup);
  bool Bound() const { return KXA_SetStatus != nullptr; }

  // Wrappers: texts come back as strings (nullopt where the host gave none).
  std::optional<std::string> Take(char* text) const;  // copies and frees a host text
  std::string DataFolder() const;
  std::string TempFolder() const;
  std::string CurrentMailBox() const;
  std::string CurrentFolder() const;
  std::string FolderDisplayName(const std::string& folderId) const;
  std::string CurrentMail() const;
  std::optional<std::string> Source(const std::string& mailId) const;  // "" = current mail
  std::optional<std::string> Header(const std::string& mailId) const;  // "" = current mail
  std::string SpecifiedHeader(const std::string& field, int bufferSize = 1024) const;
  std::vector<std::string> SelectedMails() const;  // KXA_GetNextMail over the selection
  void SetMessageText(const std::string& text) const;
  // The converters in decode (0) or encode (1) direction; the text unchanged when the host gives nothing.
  std::string Convert(KXTextConverter converter, const std::string& text, int encode) const;
  std::string MimeHeader(const std::string& text, int bufferSize, int encode) const;
};

// The host binding of this process (bound by the library's load entry).
TKestrixAPI& Api();

// True when the version text is accepted: 8 or more characters are accepted
// as they are; shorter ones must compare (case-insensitively) at least "2.08.00".
bool VersionAccepted(const std::string& version);

}  // namespace sparrel
