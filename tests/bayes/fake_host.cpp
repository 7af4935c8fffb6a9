/*
 * Implements the in-memory mail client by filling the global TKestrixAPI table with lambdas that
 * capture nothing and reach the live FakeHost through the static instance pointer. The constructor
 * must run before plug-in code calls Api(). The destructor empties the table and unsets the
 * platform hooks, so a later test starts from a blank API. Mails are found by ID, and an empty ID
 * means the current mail. Header values come from fields set through the API first, and from the
 * mail's source otherwise.
 */
#include "fake_host.hpp"

#include <cstdlib>
#include <cstring>

#include "platform/services.hpp"
#include "plugin/bayes/classifier_state.hpp"
#include "plugin/core/process_state.hpp"
#include "plugin/core/text.hpp"
#include "plugin/host/kestrix_api.hpp"
#include "sparrel/messages.hpp"
#include "tools/sparrel-tool/offline_host.hpp"

namespace sparrel::testing {

// Set by the constructor and cleared by the destructor. Every API lambda dereferences it, so they
// may only run while a FakeHost lives.
FakeHost* FakeHost::instance = nullptr;

namespace {

// Returns a malloc'd copy with its terminator included (size + 1 bytes). This is the form the
// API's text-returning calls hand out.
char* HostText(const std::string& s) {
  char* p = static_cast<char*>(std::malloc(s.size() + 1));
  std::memcpy(p, s.c_str(), s.size() + 1);
  return p;
}

// A null or empty ID selects the current mail. An unknown ID yields nullptr, which callers turn
// into a null text or an empty value.
FakeMail* MailOf(const char* id) {
  auto* h = FakeHost::instance;
  const std::string key = id && *id ? id : h->current;
  auto it = h->mails.find(key);
  return it == h->mails.end() ? nullptr : &it->second;
}

// Cuts at the first blank line but keeps the last header line's break, so "A: 1\r\n\r\nbody" gives
// "A: 1\r\n". CRLF is tried before LF, and a source with no blank line counts as all header.
std::string HeaderPart(const std::string& source) {
  auto p = source.find("\r\n\r\n");
  if (p != std::string::npos) return source.substr(0, p + 2);
  p = source.find("\n\n");
  return p == std::string::npos ? source : source.substr(0, p + 1);
}

// A line matches only when the name, compared without case, is followed directly by a colon. With
// name "Subject", "subject:  hi" gives "hi", while "Subject-X: y" and "Subject : y" do not match.
std::string FieldFromSource(const std::string& source, const std::string& name) {
  for (const auto& line : SplitLines(HeaderPart(source)))
    if (line.size() > name.size() && line[name.size()] == ':' && EqualsNoCase(line.substr(0, name.size()), name))
      return Trim(line.substr(name.size() + 1));
  return {};
}

}  // namespace

// instance is set before any lambda is bound, and the table is reset before it is filled. The
// converters, folders and stop words are prepared so classifier code finds them in place.
FakeHost::FakeHost() {
  instance = this;
  Api() = TKestrixAPI{};
  offline::InstallConverters(temp.path);
  State().pluginFolder = plugin.path;
  State().hostTempFolder = temp.path;
  Classifier().stopWords.LoadFromText(msg::kSTO);
  platform::SetUi(&ui);
  platform::SetClock(&clock);
  auto& api = Api();
  api.KXA_GetCurrentMail = []() -> char* { return HostText(instance->current); };
  api.KXA_SetCurrentMail = [](const char* id) -> int {
    instance->current = id ? id : "";
    return 0;
  };
  api.KXA_GetSource = [](const char* id) -> char* {
    auto* m = MailOf(id);
    return m ? HostText(m->source) : nullptr;
  };
  api.KXA_GetHeader = [](const char* id) -> char* {
    auto* m = MailOf(id);
    return m && !m->noHeader ? HostText(HeaderPart(m->source)) : nullptr;
  };
  // Always reads the current mail, whatever field lookup the caller meant. Copies at most size - 1
  // bytes plus a terminator and returns the length copied: size 4 with "spam" gives "spa" and 3. A
  // size of 0 or less writes nothing.
  api.KXA_GetSpecifiedHeader = [](const char* field, char* buffer, int size) -> int {
    auto* m = MailOf(nullptr);
    std::string v;
    if (m) {
      auto it = m->fields.find(field);
      v = it != m->fields.end() ? it->second : FieldFromSource(m->source, field);
    }
    if (size <= 0) return 0;
    const std::size_t n = std::min(v.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, v.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
  };
  api.KXA_SetSpecifiedHeader = [](const char* field, const char* value) -> int {
    if (auto* m = MailOf(nullptr)) m->fields[field] = value;
    return 0;
  };
  // Walks the selection: a negative start gives index 0, any other gives start + 1, and -1 signals
  // the end.
  api.KXA_GetNextMail = [](int start, char* buffer, int size, int) -> int {
    const int next = start < 0 ? 0 : start + 1;
    if (next >= static_cast<int>(instance->selection.size())) return -1;
    std::strncpy(buffer, instance->selection[static_cast<std::size_t>(next)].c_str(), static_cast<std::size_t>(size));
    return next;
  };
  // Texts are kept in order, so tests can check the first or the last one.
  api.KXA_SetMessageText = [](KXHANDLE, const char* text) -> int {
    instance->statusTexts.emplace_back(text);
    return 0;
  };
}

// Mirrors the constructor, clearing instance last.
FakeHost::~FakeHost() {
  platform::SetUi(nullptr);
  platform::SetClock(nullptr);
  Api() = TKestrixAPI{};
  instance = nullptr;
}

// Re-adding an ID replaces its source but keeps its fields. The first mail added becomes current
// if none is.
void FakeHost::AddMail(const std::string& id, const std::string& source) {
  mails[id].source = source;
  if (current.empty()) current = id;
}

// Sees only fields set through the API, not the source's header lines. An unknown mail or field
// gives an empty string.
std::string FakeHost::Field(const std::string& id, const std::string& name) const {
  auto it = mails.find(id);
  if (it == mails.end()) return {};
  auto f = it->second.fields.find(name);
  return f == it->second.fields.end() ? std::string() : f->second;
}

}  // namespace sparrel::testing
