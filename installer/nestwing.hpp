// One run of Nestwing: the start-up both roles share (folders, the package
// or the records, the running mail client) and then the wizard (with an
// argument) or the uninstaller dialog (without one).
#pragma once
#include <string>

#include "installer/front_end.hpp"

namespace nestwing {

struct StartInfo {
  std::string installerFolder;  // the folder of the running program, ending in the separator
  std::string ownFileName;      // the running program's file name
  std::string argument;         // the whole command-line argument text
};

// The exit code: the window's result, kStoppedEarly when the run stops early.
int RunNestwing(const StartInfo& start, FrontEnd& frontEnd);

}  // namespace nestwing
