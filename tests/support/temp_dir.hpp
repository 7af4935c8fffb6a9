// A fresh folder in the system's temporary folder for one test, removed with
// everything in it.
#pragma once
#include <stdexcept>
#include <string>

#include "platform/temporary_folder.hpp"

namespace sparrel::test {

// A new folder PREFIX-...; its path ends in the separator.
inline std::string MakeTempFolder(const std::string& prefix) {
  std::string path = platform::MakeTemporaryFolder(prefix);
  if (path.empty()) throw std::runtime_error("cannot make a temporary folder for " + prefix);
  return path;
}

class TempDir {
 public:
  explicit TempDir(const char* prefix = "sparrel-test") : path_(MakeTempFolder(prefix)) {}
  ~TempDir() { platform::RemoveFolderTree(path_); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  // Ends in the separator.
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + name; }

 private:
  std::string path_;
};

}  // namespace sparrel::test
