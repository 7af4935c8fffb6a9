// A mail client's layout in a temporary folder, with the environment that
// points Nestwing at it: the registry substitute, HOME (the desktop), the
// document opener (a script that writes down what it was asked to open), the
// locale and a clock that does not really wait.
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <deque>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>

#include "installer/host_client.hpp"
#include "installer/nestwing.hpp"
#include "installer/terminal_front_end.hpp"
#include "platform/clock.hpp"
#include "platform/file_version.hpp"
#include "platform/registry.hpp"
#include "platform/services.hpp"

namespace nestwing::test {

namespace fs = std::filesystem;

inline std::string ReadText(const fs::path& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

inline void WriteText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Every file below `root` with its contents, for "nothing else changed" checks.
inline std::map<std::string, std::string> Snapshot(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file() || e.is_directory()) files[e.path().string()] = e.is_regular_file() ? ReadText(e.path()) : "<dir>";
  return files;
}

class Layout {
 public:
  // A program file that carries the version stamp, as the build makes it.
  static std::string Program(const std::string& version) {
    return std::string("#!\n") + PLATFORM_FILE_VERSION_MARKER + version + std::string(1, '\0') + "\n";
  }

  Layout() : clock_(platform::DateTime{2025, 6, 1}) {
    root_ = fs::temp_directory_path() / ("nestwing-test-" + std::to_string(std::random_device{}()));
    fs::create_directories(root_ / "prog");
    fs::create_directories(root_ / "data" / "PlugIns");
    fs::create_directories(root_ / "home" / "Desktop");
    fs::create_directories(root_ / "pkg");
    WriteText(root_ / "prog" / "kestrix-sim", "host");
    WriteText(root_ / "pkg" / "nestwing", Program("1.0.0.0"));
    WriteText(root_ / "opener.sh", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"" + (root_ / "opened.txt").string() + "\"\n");
    fs::permissions(root_ / "opener.sh", fs::perms::owner_all);
    Remember("KESTRIX_REGISTRY", (root_ / "registry").string());
    Remember("HOME", (root_ / "home").string());
    Remember("KESTRIX_OPENER", (root_ / "opener.sh").string());
    Remember("LANG", "en_US.UTF-8");
    Remember("LC_ALL", "");
    Remember("LC_MESSAGES", "");
    RegisterHost();
    platform::SetClock(&clock_);
  }
  ~Layout() {
    platform::SetClock(nullptr);
    for (const auto& [name, value] : saved_) {
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  Layout(const Layout&) = delete;
  Layout& operator=(const Layout&) = delete;

  fs::path Root() const { return root_; }
  fs::path Prog() const { return root_ / "prog"; }
  fs::path Data() const { return root_ / "data"; }
  fs::path Pkg() const { return root_ / "pkg"; }
  std::string Folder(const fs::path& p) const { return p.string() + "/"; }
  std::string Opened() const { return ReadText(root_ / "opened.txt"); }
  platform::FixedClock& Clock() { return clock_; }

  // The registry values kestrix-sim writes.
  void RegisterHost() const {
    platform::RegistryWrite(platform::Hive::CurrentUser, kSettingsKey, "DataDir", Folder(Data()));
    platform::RegistryWrite(platform::Hive::LocalMachine, kUninstallKey, "UninstallString",
                            "\"" + (Prog() / "kestrix-sim").string() + "\" --help");
  }
  void Setenv(const std::string& name, const std::string& value) { Remember(name, value); }

  // A package in pkg/: the description and its files (name -> contents).
  void Package(const std::string& inf, const std::map<std::string, std::string>& files = {}) const {
    WriteText(Pkg() / "Sparrel.inf", inf);
    for (const auto& [name, text] : files) WriteText(Pkg() / name, text);
  }
  void SparrelPackage() const {
    Package(
        "[General]\r\nName=Sparrel\r\nreadmeJPN=Sparrel.txt\r\nReadme=Sparrel_en.txt\r\n"
        "[Files]\r\n1=libsparrel.so\r\n2=Sparrel.txt\r\n"
        "[Delete]\r\n1=Sparrel.ini\r\n2=Sparrel.log\r\n3=Sparrel2025.csv\r\n",
        {{"libsparrel.so", "library v2"}, {"Sparrel.txt", "readme ja"}, {"Sparrel_en.txt", "readme en"}});
  }

  // Runs Nestwing in this process as if started from `folder` with `argument`.
  struct Run {
    int exitCode = -1;
    std::string transcript;
  };
  Run Nestwing(const std::string& argument, std::deque<std::string> answers, const fs::path& folder) const {
    std::ostringstream out;
    TerminalFrontEnd frontEnd(std::move(answers), nullptr, out);
    const int code = RunNestwing({Folder(folder), "nestwing", argument}, frontEnd);
    return {code, out.str()};
  }
  Run Install(std::deque<std::string> answers) const { return Nestwing("Sparrel", std::move(answers), Pkg()); }
  Run Uninstall(std::deque<std::string> answers) const { return Nestwing("", std::move(answers), Prog()); }

 private:
  void Remember(const std::string& name, const std::string& value) {
    if (!saved_.count(name)) {
      const char* old = std::getenv(name.c_str());
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    ::setenv(name.c_str(), value.c_str(), 1);
  }

  fs::path root_;
  platform::FixedClock clock_;
  std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace nestwing::test
