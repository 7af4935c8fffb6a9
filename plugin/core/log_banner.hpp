// The start banner of the operation log: a description of this machine and
// the settings file.
#pragma once
#include <string>
#include <vector>

namespace sparrel {

inline constexpr const char* kPluginVersion = "2.068";

struct BannerFacts {
  std::string os, cpu, internetExplorer, hostVersion, installDir, pluginFolder, settingsText;
  unsigned long long cpuHz = 0, memAvailable = 0, memTotal = 0;
};

// The banner's messages in order (each becomes one log line; settings lines
// are written without a time stamp). Password keys are left out.
std::vector<std::string> BannerMessages(const BannerFacts& facts, std::vector<std::string>& settingsLines);
BannerFacts GatherBannerFacts(const std::string& hostVersion, const std::string& installDir);
void WriteStartBanner(const std::string& hostVersion, const std::string& installDir);

}  // namespace sparrel
