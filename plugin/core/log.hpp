// The operation log "Sparrel.log" in the plug-in folder.
#pragma once
#include <string>

namespace sparrel {

inline constexpr const char* kLogFile = "Sparrel.log";
inline constexpr const char* kLogBackup = "Sparrel.lbk";

// Appends "date time" + message + CR LF to folder + "Sparrel.log". Returns 1
// when nothing was written (logging off, or the file is read-only, see
// platform::IsReadOnly), else 0.
// Never fails its caller.
int WriteLog(const std::string& message, const std::string& folder, bool enabled);

// The start-up's backup: "Sparrel.log" of `folder` is copied over
// "Sparrel.lbk" and deleted, unless it is read-only. Silent.
void BackUpLog(const std::string& folder);

// WriteLog with the plug-in folder and the current Logging value.
int Log(const std::string& message);
// A detail line written only when VerboseTrace is on.
int Trace(const std::string& message);

// The local date and time as the log stamps it: "yyyy/mm/dd h:nn:ss".
std::string LogTimeStamp();

}  // namespace sparrel
