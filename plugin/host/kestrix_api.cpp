/*
 * Binds the host's functions by name into one process-wide TKestrixAPI and wraps their results as
 * std::string. Bind fills every pointer through the caller's lookup and then checks the host
 * version; any failure wipes the whole table, so Bound() stays false. Wrappers that receive a
 * host-allocated text pass it through Take, which copies it and returns it to KXA_Free, so callers
 * never own host memory. Fixed-buffer calls instead trim their zero-filled buffer at the first
 * NUL.
 */
#include "plugin/host/kestrix_api.hpp"

#include <cstring>

namespace sparrel {
namespace {
// ASCII letters only: version texts are ASCII.
std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}
}  // namespace

TKestrixAPI& Api() {
  static TKestrixAPI api;
  return api;
}

bool VersionAccepted(const std::string& version) {
  // Texts of eight or more characters skip the comparison. Shorter ones compare byte by byte, so
  // "2.10.00" passes ('1' beats '0' at the third character) while "2.07.99" fails.
  if (version.size() >= 8) return true;
  return Lower(version) >= "2.08.00";
}

bool TKestrixAPI::Bind(const std::function<void*(const char*)>& lookup) {
  *this = TKestrixAPI{};
  bool complete = true;
// Each expansion assigns one pointer by its exact function name and folds a null into complete.
// The remaining names are still looked up after a miss.
#define KXA_BIND(ret, name, args)                                  \
  name = reinterpret_cast<ret(KX_CALL*) args>(lookup(#name));     \
  complete = complete && name != nullptr;
  KXA_FUNCTIONS(KXA_BIND)
#undef KXA_BIND
  if (complete) {
    // Only reached when every pointer is set, which matters because Take frees the version text
    // through KXA_Free.
    const auto version = Take(KXA_GetVersion());
    complete = version && VersionAccepted(*version);
  }
  // Wiping again on failure means a half-bound host is never used; Bound() tests KXA_SetStatus,
  // the last function bound.
  if (!complete) *this = TKestrixAPI{};
  return complete;
}

std::optional<std::string> TKestrixAPI::Take(char* text) const {
  if (!text) return std::nullopt;
  std::string copy(text);
  KXA_Free(text);
  return copy;
}

std::string TKestrixAPI::DataFolder() const { return Take(KXA_GetDataFolder()).value_or(""); }
std::string TKestrixAPI::TempFolder() const { return Take(KXA_GetTempFolder()).value_or(""); }
std::string TKestrixAPI::CurrentMailBox() const { return Take(KXA_GetCurrentMailBox()).value_or(""); }
std::string TKestrixAPI::CurrentFolder() const { return Take(KXA_GetCurrentFolder()).value_or(""); }
std::string TKestrixAPI::CurrentMail() const { return Take(KXA_GetCurrentMail()).value_or(""); }

std::string TKestrixAPI::FolderDisplayName(const std::string& folderId) const {
  return Take(KXA_GetFolderDisplayName(folderId.c_str())).value_or("");
}

std::optional<std::string> TKestrixAPI::Source(const std::string& mailId) const {
  return Take(KXA_GetSource(mailId.empty() ? nullptr : mailId.c_str()));
}

std::optional<std::string> TKestrixAPI::Header(const std::string& mailId) const {
  return Take(KXA_GetHeader(mailId.empty() ? nullptr : mailId.c_str()));
}

std::string TKestrixAPI::SpecifiedHeader(const std::string& field, int bufferSize) const {
  // The buffer starts zeroed and strnlen stops at its end, so a host that fills all bufferSize
  // bytes without a terminator still yields a bounded string.
  std::string buf(static_cast<std::size_t>(bufferSize), '\0');
  KXA_GetSpecifiedHeader(field.c_str(), buf.data(), bufferSize);
  buf.resize(::strnlen(buf.data(), buf.size()));
  return buf;
}

std::vector<std::string> TKestrixAPI::SelectedMails() const {
  std::vector<std::string> ids;
  char buf[1024];
  for (int i = KXA_GetNextMail(-1, buf, sizeof buf, -1); i >= 0; i = KXA_GetNextMail(i, buf, sizeof buf, -1)) {
    buf[sizeof buf - 1] = '\0';
    ids.emplace_back(buf);
  }
  return ids;
}

void TKestrixAPI::SetMessageText(const std::string& text) const { KXA_SetMessageText(0, text.c_str()); }

std::string TKestrixAPI::Convert(KXTextConverter converter, const std::string& text, int encode) const {
  return Take(converter(text.c_str(), encode)).value_or(text);
}

std::string TKestrixAPI::MimeHeader(const std::string& text, int bufferSize, int encode) const {
  std::string out(static_cast<std::size_t>(bufferSize), '\0');
  char charset[64] = "";
  KXA_MIMEHeader(text.c_str(), charset, out.data(), bufferSize, encode);
  out.resize(::strnlen(out.data(), out.size()));
  return out;
}

}  // namespace sparrel
