#include "plugin/core/log.hpp"

#include "platform/files.hpp"
#include "platform/services.hpp"
#include "platform/system_info.hpp"
#include "plugin/core/date_time.hpp"
#include "plugin/core/process_state.hpp"

namespace sparrel {

std::string LogTimeStamp() { return ShortDateLongTime(platform::clock().Now()); }

int WriteLog(const std::string& message, const std::string& folder, bool enabled) {
  if (!enabled) return 1;
  const std::string path = folder + kLogFile;
  if (!platform::FileExists(path)) platform::AppendFile(path, "");
  if (platform::IsReadOnly(path)) return 1;
  platform::AppendFile(path, LogTimeStamp() + message + "\r\n");
  platform::DebugOutput(message);
  return 0;
}

void BackUpLog(const std::string& folder) {
  const std::string log = folder + kLogFile;
  if (!platform::FileExists(log)) return;
  platform::CopyFileTo(log, folder + kLogBackup);
  // A read-only log stays, as the system refuses to delete a read-only file:
  // its user turned the log off that way, and a new writable log would
  // quietly turn it on again.
  if (!platform::IsReadOnly(log)) platform::RemoveFile(log);
}

int Log(const std::string& message) {
  const auto& s = State();
  return WriteLog(message, s.pluginFolder, s.settings.LoggingOn());
}

int Trace(const std::string& message) { return State().settings.verboseTrace ? Log(message) : 1; }

}  // namespace sparrel
