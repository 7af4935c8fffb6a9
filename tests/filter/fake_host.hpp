// A stand-in for the mail client's KXA_ functions: the tests fill in the
// current mail, the selection and the folders, and read back what the
// plug-in set. Installed into Api() for the object's lifetime.
#pragma once
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "plugin/host/kestrix_api.hpp"

namespace filter_test {

// The callbacks capture nothing and find the object through the static Current() pointer, so only
// one FakeHost can be installed at a time. Copying is deleted, and the destructor empties Api()
// again and clears that pointer.
class FakeHost {
 public:
  std::map<std::string, std::string> fields;  // KXA_GetSpecifiedHeader of the current mail
  std::string header;                         // KXA_GetHeader of the current mail
  std::string dataFolder, currentFolder, folderDisplayName;
  // Mail IDs that KXA_GetNextMail hands out, in this order.
  std::vector<std::string> selection;
  std::map<std::string, std::string> sources;  // mail ID -> source
  std::vector<std::string> currentMails;       // every KXA_SetCurrentMail
  std::vector<std::string> statusTexts;

  FakeHost() {
    Current() = this;
    auto& api = sparrel::Api();
    // Resetting first means no function from an earlier host stays installed alongside the ones
    // set below.
    api = sparrel::TKestrixAPI{};
    api.KXA_Free = [](void* p) { std::free(p); };
    api.KXA_GetSpecifiedHeader = &SpecifiedHeader;
    api.KXA_GetHeader = [](const char*) { return Dup(Current()->header); };
    api.KXA_GetDataFolder = [] { return Dup(Current()->dataFolder); };
    api.KXA_GetCurrentFolder = [] { return Dup(Current()->currentFolder); };
    api.KXA_GetFolderDisplayName = [](const char*) { return Dup(Current()->folderDisplayName); };
    api.KXA_SetMessageText = [](KXHANDLE, const char* text) {
      Current()->statusTexts.emplace_back(text);
      return 0;
    };
    api.KXA_GetNextMail = &NextMail;
    api.KXA_SetCurrentMail = [](const char* id) {
      Current()->currentMails.emplace_back(id);
      return 0;
    };
    api.KXA_GetSource = [](const char* id) {
      // A null ID is looked up as the empty string, and an unknown ID gives nullptr rather than an
      // empty source.
      const auto it = Current()->sources.find(id ? id : "");
      return it == Current()->sources.end() ? nullptr : Dup(it->second);
    };
  }
  ~FakeHost() {
    sparrel::Api() = sparrel::TKestrixAPI{};
    Current() = nullptr;
  }
  FakeHost(const FakeHost&) = delete;
  FakeHost& operator=(const FakeHost&) = delete;

 private:
  static FakeHost*& Current() {
    static FakeHost* host = nullptr;
    return host;
  }
  // Copies are made with malloc so that the installed KXA_Free, which calls std::free, can release
  // them.
  static char* Dup(const std::string& s) {
    char* p = static_cast<char*>(std::malloc(s.size() + 1));
    std::memcpy(p, s.c_str(), s.size() + 1);
    return p;
  }
  // Copies at most size - 1 bytes and terminates the buffer: a value of "abcdef" with size 4 gives
  // "abc" and returns 3. A field not in the map gives an empty string and 0.
  static int SpecifiedHeader(const char* field, char* buffer, int size) {
    const auto it = Current()->fields.find(field);
    const std::string value = it == Current()->fields.end() ? "" : it->second;
    const std::size_t n = std::min(value.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, value.data(), n);
    buffer[n] = '\0';
    return static_cast<int>(n);
  }
  // start is the index returned last, so -1 yields the first ID. With two IDs, start -1 gives
  // index 0, start 0 gives 1, and start 1 gives -1 because 2 is past the end.
  static int NextMail(int start, char* buffer, int size, int) {
    const auto next = static_cast<std::size_t>(start + 1);
    if (next >= Current()->selection.size()) return -1;
    std::strncpy(buffer, Current()->selection[next].c_str(), static_cast<std::size_t>(size) - 1);
    buffer[size - 1] = '\0';
    return static_cast<int>(next);
  }
};

}  // namespace filter_test
