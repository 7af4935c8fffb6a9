// Shared helpers of the filter tests: the plug-in under test with its folder
// and the log switched on, and CP932 literals from UTF-8.
#pragma once
#include <filesystem>
#include <string>

#include "platform/files.hpp"
#include "platform/text_codec.hpp"
#include "tests/support/plugin_environment.hpp"

namespace filter_test {

inline std::string Sj(const std::string& utf8) { return platform::Utf8ToCp932(utf8); }

// The shared plug-in environment (tests/support) with the log on and the
// plug-in folder's files at hand. `dataFolder`, when given, is copied to be
// the mail client's data folder.
class TempPluginFolder : public sparrel::test::PluginEnvironment {
 public:
  explicit TempPluginFolder(const std::string& dataFolder = "")
      : PluginEnvironment(sparrel::test::kTestNow, dataFolder) {
    sparrel::State().settings.logging = "True";
  }

  std::string Dir() const { return PluginFolder(); }
  std::string File(const std::string& name) const { return Dir() + name; }
  std::string Read(const std::string& name) const { return platform::ReadFile(File(name)).value_or(""); }
  void Write(const std::string& name, const std::string& data) const {
    std::filesystem::create_directories(std::filesystem::path(File(name)).parent_path());
    platform::WriteFileAtomic(File(name), data);
  }
  std::string Log() const { return Read("Sparrel.log"); }
};

}  // namespace filter_test
