// An in-process stand-in for the mail client: binds every host function of
// the plug-in's table to a small in-memory model the test controls.
#pragma once
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/clock.hpp"
#include "platform/fake/recording_ui.hpp"
#include "platform/services.hpp"
#include "plugin/app/lifecycle.hpp"
#include "plugin/app/plugin_context.hpp"
#include "plugin/core/process_state.hpp"
#include "plugin/host/kestrix_api.hpp"

namespace sparrel::test {

// The host's answers come straight from these fields, so a test changes what the plug-in sees by
// assigning to them before the call.
struct FakeHost {
  std::string version = "2.10.00";
  std::string dataFolder, tempFolder;
  std::string currentMailBox = "Main.mb/";
  std::string currentFolder = "Main.mb/!!!!Inbox/";
  std::map<std::string, std::string> folderNames;
  // Each registration appends here and gets size plus 100 as its command ID, so the first
  // registration answers 101.
  std::vector<std::pair<std::string, int>> registered;  // help text, menu type
  std::vector<std::string> statusTexts;
  std::map<std::string, std::string> composeHeaders;

  // The bound functions are captureless lambdas and cannot hold `this`; they all reach the host
  // through this pointer, which the most recent Bind sets.
  static FakeHost*& Current() {
    static FakeHost* host = nullptr;
    return host;
  }
  // Strings handed to the plug-in are malloc copies including the terminator, matching KXA_Free,
  // which releases them with std::free.
  static char* Dup(const std::string& s) {
    char* p = static_cast<char*>(std::malloc(s.size() + 1));
    std::memcpy(p, s.c_str(), s.size() + 1);
    return p;
  }
  // Every function gets a harmless stand-in, then the ones tests rely on.
  void Bind(TKestrixAPI& api) {
    Current() = this;
    api.Bind([](const char*) -> void* { return nullptr; });
    api.KXA_Alloc = [](int n) { return std::malloc(static_cast<std::size_t>(n)); };
    api.KXA_Free = [](void* p) { std::free(p); };
    api.KXA_GetVersion = [] { return Dup(Current()->version); };
    api.KXA_GetDataFolder = [] { return Dup(Current()->dataFolder); };
    api.KXA_GetTempFolder = [] { return Dup(Current()->tempFolder); };
    api.KXA_GetCurrentMailBox = [] { return Dup(Current()->currentMailBox); };
    api.KXA_GetCurrentFolder = [] { return Dup(Current()->currentFolder); };
    // A null folder id is looked up as ""; operator[] gives unknown ids an empty display name (and
    // inserts them).
    api.KXA_GetFolderDisplayName = [](const char* id) { return Dup(Current()->folderNames[id ? id : ""]); };
    // A null status text is recorded as an empty string.
    api.KXA_SetMessageText = [](KXHANDLE, const char* t) {
      Current()->statusTexts.emplace_back(t ? t : "");
      return 1;
    };
    api.KXA_RegisterCommand = [](const char* help, int type, KXCommandProc) {
      Current()->registered.emplace_back(help, type);
      // The returned command ID equals the new size of `registered` plus 100.
      return static_cast<int>(Current()->registered.size()) + 100;
    };
    api.KXA_CompSetSpecifiedHeader = [](KXHANDLE, const char* f, const char* v) {
      Current()->composeHeaders[f] = v;
      return 1;
    };
    // Every host command reports success, whatever its text.
    api.KXA_Command = [](KXHANDLE, const char*) { return 1; };
  }
};

// A temporary data folder, fake desktop services and a fresh plug-in state.
class PluginEnvironment {
 public:
  // Every environment starts at the same fixed clock time, so time-dependent results repeat from
  // run to run.
  PluginEnvironment() : clock_(platform::DateTime{2026, 12, 15, 9, 30, 0, 0, 2}) {
    // A random number plus a per-process counter keeps two environments from sharing a folder,
    // even within one run.
    root_ = std::filesystem::temp_directory_path() /
            ("sparrel-test-" + std::to_string(std::random_device{}()) + "-" + std::to_string(counter()++));
    std::filesystem::create_directories(root_ / "data" / "PlugIns");
    std::filesystem::create_directories(root_ / "temp");
    std::filesystem::create_directories(root_ / "registry");
    ::setenv("KESTRIX_REGISTRY", (root_ / "registry").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    // Both folders end in "/", and PluginFolder appends "PlugIns/" to match the directory created
    // above.
    host.dataFolder = (root_ / "data").string() + "/";
    host.tempFolder = (root_ / "temp").string() + "/";
    // Binding makes this environment's host the one all host functions answer from.
    host.Bind(Api());
    platform::SetUi(&ui);
    platform::SetClock(&clock_);
    platform::SetNetwork(&network);
    State().pluginFolder = PluginFolder();
    OverrideLibraryFolder(PluginFolder());
  }
  // Services are unset and the API table is reset before the files are removed. remove_all takes
  // an error_code, so a folder that cannot be deleted does not throw from the destructor.
  ~PluginEnvironment() {
    platform::SetUi(nullptr);
    platform::SetClock(nullptr);
    platform::SetNetwork(nullptr);
    Api() = TKestrixAPI{};
    OverrideLibraryFolder("");
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  std::string PluginFolder() const { return host.dataFolder + "PlugIns/"; }
  std::string Root() const { return root_.string() + "/"; }
  platform::FixedClock& clock() { return clock_; }

  PluginContext context;  // fresh process objects (no BlockListLock)
  FakeHost host;
  platform::RecordingUi ui;
  platform::FakeNetwork network;

 private:
  // Counts environments created in this process, giving each root folder a distinct suffix.
  static int& counter() {
    static int n = 0;
    return n;
  }
  std::filesystem::path root_;
  platform::FixedClock clock_;
};

}  // namespace sparrel::test
