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

// Runs `program` with `args` in `child` (its environment set already) to
// its end: its standard output and error, or only the output when `output`
// says so (or why it could not start), its exit status in `status` (-1 when
// it could not run or did not end normally).
inline std::string RunToEnd(platform::ChildProcess& child, const std::string& program,
                            const std::vector<std::string>& args, int* status,
                            platform::ChildProcess::Output output = platform::ChildProcess::Output::CaptureWithErrors) {
  std::string out;
  if (!child.Start(program, args, output, &out)) {
    if (status) *status = -1;
    return out;
  }
  out = child.ReadAllOutput();
  const int code = child.Wait().value_or(-1);
  if (status) *status = code;
  return out;
}

// Standard output and error of `sparrel-tool ARGS`; its exit status in `status`.
inline std::string RunSparrelTool(const std::vector<std::string>& args, int* status = nullptr) {
  platform::ChildProcess tool;
  return RunToEnd(tool, BuiltProgram("sparrel-tool"), args, status);
}

}  // namespace sparrel::test
