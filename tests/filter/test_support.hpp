// Shared helpers of the filter tests: a temporary plug-in folder with the log
// switched on, and CP932 literals from UTF-8.
#pragma once
#include <filesystem>
#include <random>
#include <string>

#include "platform/files.hpp"
#include "platform/text_codec.hpp"
#include "plugin/app/plugin_context.hpp"
#include "plugin/core/process_state.hpp"

namespace filter_test {

inline std::string Sj(const std::string& utf8) { return platform::Utf8ToCp932(utf8); }

// A fresh folder used as the plug-in folder for one test; removed afterwards.
class TempPluginFolder {
 public:
  TempPluginFolder() {
    static std::mt19937_64 rng{std::random_device{}()};
    path_ = std::filesystem::temp_directory_path() / ("sparrel-filter-" + std::to_string(rng()));
    std::filesystem::create_directories(path_);
    sparrel::State().pluginFolder = Dir();
    sparrel::State().settings.logging = "True";
  }
  ~TempPluginFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempPluginFolder(const TempPluginFolder&) = delete;
  TempPluginFolder& operator=(const TempPluginFolder&) = delete;

  std::string Dir() const { return path_.string() + "/"; }
  std::string File(const std::string& name) const { return Dir() + name; }
  std::string Read(const std::string& name) const { return platform::ReadFile(File(name)).value_or(""); }
  void Write(const std::string& name, const std::string& data) const {
    std::filesystem::create_directories(std::filesystem::path(File(name)).parent_path());
    platform::WriteFileAtomic(File(name), data);
  }
  std::string Log() const { return Read("Sparrel.log"); }

 private:
  sparrel::PluginContext context_;  // fresh process objects (no BlockListLock)
  std::filesystem::path path_;
};

}  // namespace filter_test
