// The command line of kestrix-sim.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace kestrix {

struct Options {
  std::string dataFolder;            // --data, absolute, ends in '/'
  std::string answer;                // --answer yes|no ("" = ask on a terminal, else the first button)
  std::string answersFile;           // --answers FILE
  std::string address;               // --address (written to Mailbox.ini)
  std::string mailbox = "Main";      // --mailbox
  std::string hostVersion = "2.10.00";  // --host-version
  bool shift = false, ctrl = false;  // --shift, --ctrl: keys held while the host starts
  bool exePlugins = true;            // --no-exe-plugins turns off PlugIns/ beside the executable
  std::vector<std::string> extraPlugins;  // --plugin PATH
  bool offline = false;              // --offline or KESTRIX_OFFLINE=1: no connection
  bool verbose = false;              // --verbose: every callback and its result
  bool quiet = false;                // --quiet: no status, command and move lines
  bool viewPath = true;              // --no-view-path: the message view off the usual window path
  std::vector<std::string> command;  // the command and its arguments
};

// Parses argv; on failure `error` says why. `help` is set for --help.
std::optional<Options> ParseOptions(int argc, char** argv, std::string& error, bool& help);
const char* HelpText();

}  // namespace kestrix
