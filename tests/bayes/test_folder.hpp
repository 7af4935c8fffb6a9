// A fresh temporary folder per test, removed afterwards; path ends in '/'.
#pragma once
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>

namespace sparrel {

// Each instance owns its own folder, named by process id and a shared counter, so tests never
// share one; copying is deleted so only one destructor removes it.
struct TestFolder {
  std::string path;
  TestFolder() {
    static std::atomic<int> serial{0};
    const auto dir = std::filesystem::temp_directory_path() /
                     ("sparrel-bayes-" + std::to_string(::getpid()) + "-" + std::to_string(serial++));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    path = dir.string() + "/";
  }
  ~TestFolder() {
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path, ec);
  }
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;
};

}  // namespace sparrel
