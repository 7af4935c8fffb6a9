/*
 * Locates, starts and stops the mail client through the platform layer. The program folder is the
 * folder part of the registry's uninstall command and the data folder is a settings value. Both
 * pass through WithSeparator, so callers can append file names directly. Stopping asks the
 * client's main window to close, then polls until it is gone or the wait runs out.
 */
#include "installer/host_client.hpp"

#include "platform/file_names.hpp"
#include "platform/files.hpp"
#include "platform/main_window.hpp"
#include "platform/program_start.hpp"
#include "platform/registry.hpp"
#include "platform/services.hpp"

namespace nestwing {

std::string HostProgramName() {
#ifdef _WIN32
  return "K2.EXE";
#else
  return "kestrix-sim";
#endif
}

std::vector<std::string> HostStartArguments(const std::string& dataFolder) {
  // Without a data folder no arguments are passed at all, not even "wait".
  if (dataFolder.empty()) return {};
  return {"--data", dataFolder, "wait"};
}

std::string FolderOfCommand(const std::string& command) {
  std::string program = command;
  if (!program.empty() && program[0] == '"') {
    program.erase(0, 1);
    program = program.substr(0, program.find('"'));
  }
  const auto last = program.find_last_of("/\\");
  return last == std::string::npos ? std::string() : program.substr(0, last + 1);
}

std::string WithSeparator(std::string folder) {
  folder = platform::NativePath(folder);
  if (!folder.empty() && folder.back() != platform::kSeparator) folder += platform::kSeparator;
  return folder;
}

std::string ProgramFolderFromRegistry() {
  const auto command = platform::RegistryRead(platform::Hive::LocalMachine, kUninstallKey, "UninstallString");
  return command ? WithSeparator(FolderOfCommand(*command)) : std::string();
}

std::string DataFolderFromRegistry() {
  std::string value = platform::RegistryRead(platform::Hive::CurrentUser, kSettingsKey, "DataDir").value_or("");
  // Strips exactly one pair of surrounding quotes; a lone quote or a one-character value stays as
  // read.
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
  return WithSeparator(value);
}

bool HoldsHostProgram(const std::string& folder) {
  return !folder.empty() && platform::FileExists(platform::ResolvePathCase(WithSeparator(folder) + HostProgramName()));
}

std::string PluginFolderOf(const std::string& root) {
  return WithSeparator(platform::ResolvePathCase(WithSeparator(root) + kPluginsFolder));
}

bool HostRunning() { return platform::WindowClassOpen(kHostWindowClass); }

void CloseHostAndWait() {
  auto& clock = platform::clock();
  platform::RequestWindowClose(kHostWindowClass);
  const auto start = clock.TickCount();
  while (HostRunning() && clock.TickCount() - start < kCloseWaitMs) clock.Sleep(kCloseCheckMs);
  // This pause happens even when the wait timed out with the client still running.
  clock.Sleep(kAfterCloseMs);
}

bool StartHost(const std::string& programFolder, const std::string& dataFolder) {
  if (programFolder.empty()) return false;
  const std::string program = platform::ResolvePathCase(programFolder + HostProgramName());
  return platform::StartProgram(program, HostStartArguments(dataFolder), programFolder);
}

}  // namespace nestwing
