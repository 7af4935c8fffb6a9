// A fresh folder under /tmp for one test, removed with everything in it.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

namespace sparrel::test {

class TempDir {
 public:
  explicit TempDir(const char* prefix = "sparrel-test") {
    std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
    path_ = ::mkdtemp(pattern.data());
    path_ += "/";
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  // Ends in '/'.
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + name; }

 private:
  std::string path_;
};

}  // namespace sparrel::test
