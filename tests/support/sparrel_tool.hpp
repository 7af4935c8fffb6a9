// Runs the built sparrel-tool in the tests, with an argument vector: a file
// name with blanks or quotes reaches the tool as it is.
#pragma once
#include <string>
#include <vector>

#include "platform/child_process.hpp"
#include "platform/files.hpp"

namespace sparrel::test {

// The path of a program of the build, as a test starts it (Windows adds ".exe").
inline std::string BuiltProgram(const std::string& name) { return std::string(SPARREL_BIN_DIR) + "/" + name; }

inline bool SparrelToolBuilt() {
#if defined(_WIN32)
  return platform::FileExists(BuiltProgram("sparrel-tool.exe"));
#else
  return platform::FileExists(BuiltProgram("sparrel-tool"));
#endif
}

// Standard output and error of `sparrel-tool ARGS`; its exit status in
// `status` (-1 when it could not run or did not end normally).
inline std::string RunSparrelTool(const std::vector<std::string>& args, int* status = nullptr) {
  platform::ChildProcess tool;
  std::string out;
  if (!tool.Start(BuiltProgram("sparrel-tool"), args, platform::ChildProcess::Output::CaptureWithErrors, &out)) {
    if (status) *status = -1;
    return out;
  }
  out = tool.ReadAllOutput();
  const int code = tool.Wait().value_or(-1);
  if (status) *status = code;
  return out;
}

}  // namespace sparrel::test
