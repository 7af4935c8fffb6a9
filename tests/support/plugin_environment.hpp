// The plug-in's code under test with the mail client in the same program: a
// temporary data folder that kestrix-sim's host double prepares and that the
// plug-in's host binding binds (every KXA_ function, as kestrix-sim runs
// them), fresh process objects, the plug-in folder DATA/PlugIns/, and fake
// desktop services: message boxes recorded and answered from ui.answers, a
// clock standing at the given time, a network that is up.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <string>

#include "kestrix-sim/host_double.hpp"
#include "platform/clock.hpp"
#include "platform/environment.hpp"
#include "platform/fake/recording_ui.hpp"
#include "platform/files.hpp"
#include "platform/services.hpp"
#include "plugin/app/lifecycle.hpp"
#include "plugin/app/plugin_context.hpp"
#include "plugin/bayes/classifier_state.hpp"
#include "plugin/core/process_state.hpp"
#include "plugin/host/kestrix_api.hpp"
#include "sparrel/messages.hpp"
#include "tests/support/temp_dir.hpp"

namespace sparrel::test {

// A fresh temporary folder, removed afterwards; `path` ends in the separator.
struct TempFolder {
  std::string path;
  // Open to others for reading, as a folder the mail client makes is: the
  // cases that run as an unprivileged user must reach the files inside.
  TempFolder() : path(MakeTempFolder("sparrel-test")) {
    namespace fs = std::filesystem;
    std::error_code ignored;
    fs::permissions(path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                              fs::perms::others_read | fs::perms::others_exec, ignored);
  }
  ~TempFolder() { platform::RemoveFolderTree(path); }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
};

inline constexpr platform::DateTime kTestNow{2026, 12, 15, 9, 30, 0, 0, 2};

class PluginEnvironment {
 public:
  // `dataFolder`, when given, is copied to be the mail client's data folder.
  explicit PluginEnvironment(platform::DateTime now = kTestNow, const std::string& dataFolder = "")
      : clock_(now), host(DataFolderFrom(root_, dataFolder)) {
    platform::SetEnvironmentValue("KESTRIX_REGISTRY", root_.path + "registry");
    platform::SetEnvironmentValue("XDG_CONFIG_HOME", root_.path + "config");
    platform::CreateFolders(PluginFolder());
    Api().Bind(kestrix::HostFunction);
    platform::SetUi(&ui);
    platform::SetClock(&clock_);
    platform::SetNetwork(&network);
    State().pluginFolder = PluginFolder();
    State().hostDataFolder = DataFolder();
    State().hostTempFolder = host.host().TempFolder();
    Classifier().stopWords.LoadFromText(msg::kSTO);
    OverrideLibraryFolder(PluginFolder());
  }
  ~PluginEnvironment() {
    OverrideLibraryFolder("");
    Api() = TKestrixAPI{};
    platform::SetUi(nullptr);
    platform::SetClock(nullptr);
    platform::SetNetwork(nullptr);
  }
  PluginEnvironment(const PluginEnvironment&) = delete;
  PluginEnvironment& operator=(const PluginEnvironment&) = delete;

  std::string Root() const { return root_.path; }
  // Folder texts end in the platform's separator, as the plug-in builds them.
  std::string DataFolder() const { return root_.path + "data" + platform::kSeparator; }
  std::string PluginFolder() const { return DataFolder() + "PlugIns" + platform::kSeparator; }
  std::string TempFolder() const { return DataFolder() + "Temp" + platform::kSeparator; }
  std::string PluginFile(const std::string& name) const { return platform::ReadFile(PluginFolder() + name).value_or(""); }
  platform::FixedClock& clock() { return clock_; }

 private:
  static std::string DataFolderFrom(const test::TempFolder& root, const std::string& copyOf) {
    const std::string data = root.path + "data" + platform::kSeparator;
    // Named without a trailing separator: the Windows runtime cannot examine
    // a folder named with one.
    const auto folder = [](const std::string& path) {
      const std::filesystem::path p(path);
      return p.has_filename() ? p : p.parent_path();
    };
    if (!copyOf.empty()) std::filesystem::copy(folder(copyOf), folder(data), std::filesystem::copy_options::recursive);
    return data;
  }

  test::TempFolder root_;
  platform::FixedClock clock_;

 public:
  PluginContext context;  // fresh process objects (no BlockListLock)
  platform::RecordingUi ui;
  platform::FakeNetwork network;
  kestrix::HostDouble host;
};

}  // namespace sparrel::test
