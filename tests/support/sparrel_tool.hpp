// Runs the built sparrel-tool in the tests.
#pragma once
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "platform/files.hpp"

namespace sparrel::test {

inline bool SparrelToolBuilt() { return platform::FileExists(std::string(SPARREL_BIN_DIR) + "/sparrel-tool"); }

// Standard output and error of `sparrel-tool ARGS`; its exit status in `status`.
inline std::string RunSparrelTool(const std::string& args, int* status = nullptr) {
  std::string out;
  if (FILE* p = ::popen((std::string(SPARREL_BIN_DIR) + "/sparrel-tool " + args + " 2>&1").c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int rc = ::pclose(p);
    if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  }
  return out;
}

}  // namespace sparrel::test
