// A mail client's layout in a temporary folder, with the environment that
// points Nestwing at it: the registry (the substitute's folder here, a key of
// the test's own on Windows), HOME (the desktop), the document opener (a
// program that writes down what it was asked to open), the locale and a
// clock that does not really wait.
#pragma once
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
#include "platform/child_process.hpp"
#include "platform/clock.hpp"
#include "platform/environment.hpp"
#include "platform/file_version.hpp"
#include "platform/files.hpp"
#include "platform/module.hpp"
#include "platform/registry.hpp"
#include "platform/services.hpp"

namespace nestwing::test {

namespace fs = std::filesystem;

// The plug-in library's file name as the build makes it, and program file
// names as this system spells them.
inline const std::string kLibrary = SPARREL_LIBRARY_NAME;
inline std::string ProgramFile(const std::string& name) { return name + SPARREL_EXECUTABLE_SUFFIX; }
inline std::string UpperCase(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// A folder as Nestwing names it: ending in the separator.
inline std::string FolderText(const fs::path& p) { return p.string() + platform::kSeparator; }

// Runs Nestwing in this process as if started from `folder` with `argument`.
struct Run {
  int exitCode = -1;
  std::string transcript;
};
inline Run RunNestwingIn(const fs::path& folder, const std::string& argument, std::deque<std::string> answers) {
  std::ostringstream out;
  TerminalFrontEnd frontEnd(std::move(answers), nullptr, out);
  const int code = RunNestwing({FolderText(folder), "nestwing", argument}, frontEnd);
  return {code, out.str()};
}

// The test program started again to play a child's part (the case
// InstallerChild.PlaysItsRole): NESTWING_TEST_CHILD names the part, further
// variables what it needs.
inline constexpr const char* kChildRole = "NESTWING_TEST_CHILD";
inline bool StartChild(platform::ChildProcess& child, const std::string& role) {
  child.SetEnvironment(kChildRole, role);
  std::string error;
  const bool started = child.Start(platform::ExecutablePath(), {"--gtest_filter=InstallerChild.PlaysItsRole"},
                                   platform::ChildProcess::Output::Capture, &error);
  EXPECT_TRUE(started) << error;
  return started;
}
// The id the child prints first ("pid N"); 0 when it printed none.
inline long ChildId(platform::ChildProcess& child) {
  while (const auto line = child.ReadLine())
    if (line->rfind("pid ", 0) == 0) return std::stol(line->substr(4));
  return 0;
}
// The id of a process that has ended.
inline long EndedProcessId() {
  platform::ChildProcess child;
  if (!StartChild(child, "exit")) return 0;
  const long id = ChildId(child);
  child.ReadAllOutput();
  EXPECT_EQ(child.Wait(), 0);
  return id;
}
// A process that runs until the object goes.
class RunningProcess {
 public:
  RunningProcess() {
    if (StartChild(child_, "wait")) id_ = ChildId(child_);
  }
  long Id() const { return id_; }

 private:
  platform::ChildProcess child_;  // stopped when it goes
  long id_ = 0;
};

// A symbolic link, or false when this system makes none (Wine, or Windows
// without the right to make them).
inline bool MakeLink(const fs::path& target, const fs::path& link, bool folder) {
  std::error_code ec;
  if (folder) fs::create_directory_symlink(target, link, ec);
  else fs::create_symlink(target, link, ec);
  return !ec;
}
#define NESTWING_LINK_OR_SKIP(target, link, folder)                                      \
  if (!::nestwing::test::MakeLink(target, link, folder)) {                               \
    GTEST_SKIP() << "this system makes no symbolic links here (Wine does not)";          \
  }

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
    const std::string name = "nestwing-test-" + std::to_string(std::random_device{}());
    root_ = fs::temp_directory_path() / name;
    registryKey_ = "Software\\" + name;
    fs::create_directories(root_ / "prog");
    fs::create_directories(root_ / "data" / "PlugIns");
    fs::create_directories(root_ / "home" / "Desktop");
    fs::create_directories(root_ / "pkg");
    WriteText(root_ / "prog" / HostProgramName(), "host");
    WriteText(root_ / "pkg" / "nestwing", Program("1.0.0.0"));
    Remember("KESTRIX_REGISTRY", (root_ / "registry").string());
    Remember("KESTRIX_REGISTRY_KEY", registryKey_);
    Remember("HOME", (root_ / "home").string());
    Remember("KESTRIX_OPENER", SPARREL_TEST_OPENER);
    Remember("NESTWING_TEST_OPENED", (root_ / "opened.txt").string());
    Remember("LANG", "en_US.UTF-8");
    Remember("LC_ALL", "");
    Remember("LC_MESSAGES", "");
    RegisterHost();
    platform::SetClock(&clock_);
  }
  ~Layout() {
    platform::SetClock(nullptr);
    // The test's own registry key goes (its hives' substitute goes with the folder).
    platform::RemoveEnvironmentValue("KESTRIX_REGISTRY_KEY");
    platform::RegistryDeleteKey(platform::Hive::CurrentUser, registryKey_);
    for (const auto& [name, value] : saved_) {
      if (value) platform::SetEnvironmentValue(name, *value);
      else platform::RemoveEnvironmentValue(name);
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
  std::string Folder(const fs::path& p) const { return FolderText(p); }
  std::string Opened() const { return ReadText(root_ / "opened.txt"); }
  platform::FixedClock& Clock() { return clock_; }

  // The registry values kestrix-sim writes.
  void RegisterHost() const {
    platform::RegistryWrite(platform::Hive::CurrentUser, kSettingsKey, "DataDir", Folder(Data()));
    platform::RegistryWrite(platform::Hive::LocalMachine, kUninstallKey, "UninstallString",
                            "\"" + (Prog() / HostProgramName()).string() + "\" --help");
  }
  // The mail client's uninstall entry removed, as if it were never installed.
  void ForgetHost() const { platform::RegistryDeleteKey(platform::Hive::LocalMachine, kUninstallKey); }
  void Setenv(const std::string& name, const std::string& value) { Remember(name, value); }

  // A package in pkg/: the description and its files (name -> contents).
  void Package(const std::string& inf, const std::map<std::string, std::string>& files = {}) const {
    WriteText(Pkg() / "Sparrel.inf", inf);
    for (const auto& [name, text] : files) WriteText(Pkg() / name, text);
  }
  void SparrelPackage() const {
    Package(
        "[General]\r\nName=Sparrel\r\nreadmeJPN=Sparrel.txt\r\nReadme=Sparrel_en.txt\r\n"
        "[Files]\r\n1=" + kLibrary + "\r\n2=Sparrel.txt\r\n"
        "[Delete]\r\n1=Sparrel.ini\r\n2=Sparrel.log\r\n3=Sparrel2025.csv\r\n",
        {{kLibrary, "library v2"}, {"Sparrel.txt", "readme ja"}, {"Sparrel_en.txt", "readme en"}});
  }

  Run Nestwing(const std::string& argument, std::deque<std::string> answers, const fs::path& folder) const {
    return RunNestwingIn(folder, argument, std::move(answers));
  }
  Run Install(std::deque<std::string> answers) const { return Nestwing("Sparrel", std::move(answers), Pkg()); }
  Run Uninstall(std::deque<std::string> answers) const { return Nestwing("", std::move(answers), Prog()); }

 private:
  void Remember(const std::string& name, const std::string& value) {
    if (!saved_.count(name)) {
      const char* old = std::getenv(name.c_str());
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    platform::SetEnvironmentValue(name, value);
  }

  fs::path root_;
  std::string registryKey_;  // the test's registry key on Windows
  platform::FixedClock clock_;
  std::map<std::string, std::optional<std::string>> saved_;
};

}  // namespace nestwing::test
