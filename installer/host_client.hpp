// What Nestwing knows of the mail client: where its registry values are,
// what its program and its plug-in folder are called, whether it runs, how
// it is asked to close and how it is started. Here the mail client is
// kestrix-sim, which writes the same registry values and shows the same main
// window class (see platform/main_window.hpp).
#pragma once
#include <string>
#include <vector>

namespace nestwing {

// The folders Nestwing works with, each ending in the separator or empty.
struct Folders {
  std::string installer;  // where the running program and the package lie
  std::string program;    // the mail client's installation folder
  std::string data;       // the mail client's data folder
  bool programFound = false;
};

inline constexpr const char* kUninstallKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\K2";
inline constexpr const char* kSettingsKey = "Software\\Orvane\\K2\\Settings";
inline constexpr const char* kHostWindowClass = "Kestrix2MainFrame";
// The plug-in folder under either root ("plugins\" on the mail client's file
// system, which ignores case; spelled as kestrix-sim looks for it).
inline constexpr const char* kPluginsFolder = "PlugIns";
// Waiting for the mail client to close after the request.
inline constexpr unsigned kCloseWaitMs = 10000, kCloseCheckMs = 10, kAfterCloseMs = 5000;

// The mail client's program file name ("K2.EXE" on Windows).
std::string HostProgramName();
// What starting the mail client from its folder passes: kestrix-sim opens a
// session on the data folder and waits, as the mail client stays open.
std::vector<std::string> HostStartArguments(const std::string& dataFolder);

// The folder part of an uninstall command: a leading double quote removed,
// cut at the closing quote, up to and with the last separator.
std::string FolderOfCommand(const std::string& command);
// `folder` with one separator at its end (empty stays empty).
std::string WithSeparator(std::string folder);

// The registry values: the program folder (empty when missing) and the data folder.
std::string ProgramFolderFromRegistry();
std::string DataFolderFromRegistry();
// True when `folder` holds the mail client's program file.
bool HoldsHostProgram(const std::string& folder);
// `root` + the plug-in folder, spelled as on disk, ending in the separator.
std::string PluginFolderOf(const std::string& root);

bool HostRunning();
// Asks the mail client to close, waits while it runs (at most kCloseWaitMs,
// looking every kCloseCheckMs), then kAfterCloseMs more whatever happened.
void CloseHostAndWait();
bool StartHost(const std::string& programFolder, const std::string& dataFolder);

}  // namespace nestwing
