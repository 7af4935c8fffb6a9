#include "plugin/core/log.hpp"

#include <cstdio>

#include "platform/files.hpp"
#include "platform/services.hpp"
#include "platform/system_info.hpp"
#include "plugin/core/process_state.hpp"

namespace sparrel {

std::string LogTimeStamp() {
  const auto now = platform::clock().Now();
  char buf[48];
  std::snprintf(buf, sizeof buf, "%04d/%02d/%02d %d:%02d:%02d", now.year, now.month, now.day, now.hour, now.minute,
                now.second);
  return buf;
}

int WriteLog(const std::string& message, const std::string& folder, bool enabled) {
  if (!enabled) return 1;
  const std::string path = folder + kLogFile;
  if (!platform::FileExists(path)) platform::AppendFile(path, "");
  if (platform::IsReadOnly(path)) return 1;
  platform::AppendFile(path, LogTimeStamp() + message + "\r\n");
  platform::DebugOutput(message);
  return 0;
}

int Log(const std::string& message) {
  const auto& s = State();
  return WriteLog(message, s.pluginFolder, s.settings.LoggingOn());
}

int Trace(const std::string& message) { return State().settings.verboseTrace ? Log(message) : 1; }

}  // namespace sparrel
