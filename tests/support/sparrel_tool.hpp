// Runs the built sparrel-tool in the tests.
#pragma once
#include <cstdio>
#include <string>

#include "platform/files.hpp"

namespace sparrel::test {

inline bool SparrelToolBuilt() { return platform::FileExists(std::string(SPARREL_BIN_DIR) + "/sparrel-tool"); }

// Standard output and error of `sparrel-tool ARGS`.
inline std::string RunSparrelTool(const std::string& args) {
  std::string out;
  if (FILE* p = ::popen((std::string(SPARREL_BIN_DIR) + "/sparrel-tool " + args + " 2>&1").c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

}  // namespace sparrel::test
