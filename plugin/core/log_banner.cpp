/*
 * Writes the start banner of the operation log. GatherBannerFacts collects facts about the
 * machine, the host and the folders, plus the raw settings file text. BannerMessages turns those
 * facts into the message lines, and separately fills a list of settings lines with the password
 * keys dropped. WriteStartBanner logs each message through Log, so each one gets a time stamp and
 * obeys the Logging setting. It then appends the settings lines directly to the log file, without
 * stamps. Any exception ends the banner quietly.
 */
#include "plugin/core/log_banner.hpp"

#include <cstdio>

#include "platform/files.hpp"
#include "platform/registry.hpp"
#include "platform/system_info.hpp"
#include "plugin/core/log.hpp"
#include "plugin/core/process_state.hpp"
#include "plugin/core/settings_store.hpp"
#include "plugin/core/text.hpp"

namespace sparrel {
namespace {

// Sizes are whole megabytes by integer division, and the percentage is available*100/total, or 0
// when total is zero. For example, 512 MiB free of 2048 MiB gives "512 MB / 2048 MB ( 25 % )".
std::string MemoryText(unsigned long long available, unsigned long long total) {
  const unsigned long long mb = 1048576ull;
  char buf[96];
  std::snprintf(buf, sizeof buf, "%d MB / %d MB ( %d %% )", static_cast<int>(available / mb),
                static_cast<int>(total / mb), total ? static_cast<int>(available * 100 / total) : 0);
  return buf;
}

std::string InternetExplorerVersion() {
  const std::string key = "SOFTWARE\\Microsoft\\Internet Explorer";
  // Returns empty when the registry key is absent, and "Not Install" when the key exists but its
  // Version value is missing or empty.
  if (!platform::RegistryKeyExists(platform::Hive::LocalMachine, key)) return "";
  const auto v = platform::RegistryRead(platform::Hive::LocalMachine, key, "Version").value_or("");
  return v.empty() ? "Not Install" : v;
}

// A settings line that holds a password (the proxy's or the SpamCop
// account's) is left out of the log.
bool IsPasswordLine(const std::string& line) {
  // A line without '=' never counts as a password line; the key is trimmed and compared ignoring
  // case, so " pass =x" is dropped.
  const auto eq = line.find('=');
  if (eq == std::string::npos) return false;
  const std::string key = Trim(line.substr(0, eq));
  return EqualsNoCase(key, "Pass") || EqualsNoCase(key, "SpamCopWeb");
}

}  // namespace

std::vector<std::string> BannerMessages(const BannerFacts& f, std::vector<std::string>& settingsLines) {
  std::vector<std::string> m = {
      " Welcome! K2 Plugins Sparrel Logging Mode.",
      "",
      " Win32 Platform is " + f.os,
      " CPU Name is " + f.cpu,
      " CPU Clock is " + std::to_string(f.cpuHz / 1024 / 1024) + "MHz",
      " Memory is " + MemoryText(f.memAvailable, f.memTotal),
      " Internet Explorer Ver." + f.internetExplorer,
      " Kestrix!2 Ver." + f.hostVersion,
      std::string(" My Ver.") + kPluginVersion,
      " My InstallDir is " + f.installDir,
      " My Selected Folder is " + f.pluginFolder,
      " [Start]IniFileReading...",
  };
  // The vector is cleared first, so a reused vector keeps no lines from an earlier call.
  settingsLines.clear();
  for (const auto& line : SplitLines(f.settingsText))
    if (!IsPasswordLine(line)) settingsLines.push_back(line);
  return m;
}

BannerFacts GatherBannerFacts(const std::string& hostVersion, const std::string& installDir) {
  const auto memory = platform::Memory();
  BannerFacts f;
  f.os = platform::OsDescription();
  f.cpu = platform::CpuName();
  f.cpuHz = platform::CpuClockHz();
  f.memAvailable = memory.availableBytes;
  f.memTotal = memory.totalBytes;
  f.internetExplorer = InternetExplorerVersion();
  f.hostVersion = hostVersion;
  f.installDir = installDir;
  f.pluginFolder = State().pluginFolder;
  // An unreadable settings file gives empty text, and so no settings lines.
  f.settingsText = platform::ReadFile(SettingsPath()).value_or("");
  return f;
}

void WriteStartBanner(const std::string& hostVersion, const std::string& installDir) {
  try {
    std::vector<std::string> settingsLines;
    for (const auto& message : BannerMessages(GatherBannerFacts(hostVersion, installDir), settingsLines)) Log(message);
    const std::string path = State().pluginFolder + kLogFile;
    // A read-only log gets no settings lines, matching WriteLog's rule that a read-only file turns
    // logging off.
    if (platform::IsReadOnly(path)) return;
    std::string text;
    for (const auto& line : settingsLines) text += line + "\r\n";
    platform::AppendFile(path, text);
  } catch (...) {
    // A failing banner ends early; the start-up goes on.
  }
}

}  // namespace sparrel
