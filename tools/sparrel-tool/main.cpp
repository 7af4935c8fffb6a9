// sparrel-tool: shows what the classifier sees in a mail.
//   sparrel-tool tokens MAILFILE
//   sparrel-tool score MAILFILE --plugin-folder DIR [--mode PG|GR|GF]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

#include "platform/files.hpp"
#include "platform/text_codec.hpp"
#include "plugin/core/process_state.hpp"
#include "tools/sparrel-tool/report.hpp"

namespace {

int Usage() {
  std::cerr << "usage: sparrel-tool tokens MAILFILE\n"
               "       sparrel-tool score MAILFILE --plugin-folder DIR [--mode PG|GR|GF]\n";
  return 2;
}

struct ScratchFolder {
  std::string path;
  ScratchFolder() {
    char tmpl[] = "/tmp/sparrel-tool-XXXXXX";
    if (::mkdtemp(tmpl)) path = std::string(tmpl) + "/";
  }
  ~ScratchFolder() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string command = argv[1];
  const std::string mailFile = argv[2];
  std::string folder, mode;
  for (int i = 3; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--plugin-folder" && i + 1 < argc)
      folder = argv[++i];
    else if (a == "--mode" && i + 1 < argc)
      mode = argv[++i];
    else
      return Usage();
  }
  const auto source = platform::ReadFile(mailFile);
  if (!source) {
    std::cerr << "sparrel-tool: cannot read " << mailFile << "\n";
    return 1;
  }
  ScratchFolder scratch;
  if (scratch.path.empty()) {
    std::cerr << "sparrel-tool: cannot create a scratch folder\n";
    return 1;
  }
  sparrel::offline::PrepareStandalone(scratch.path);
  sparrel::State().pluginFolder = scratch.path;
  std::string report;
  try {
    if (command == "tokens") {
      report = sparrel::offline::TokensReport(*source);
    } else if (command == "score") {
      if (folder.empty()) return Usage();
      if (folder.back() != '/') folder += '/';
      if (const std::string err = sparrel::offline::LoadPluginFolder(folder); !err.empty()) {
        std::cerr << "sparrel-tool: " << err << "\n";
        return 1;
      }
      if (!mode.empty()) sparrel::State().settings.bayes.mode = mode;
      const auto m = sparrel::ParseScoreMode(sparrel::State().settings.bayes.mode);
      if (!m) {
        std::cerr << "sparrel-tool: unknown mode " << sparrel::State().settings.bayes.mode << "\n";
        return 2;
      }
      report = sparrel::offline::ScoreReport(*source, *m);
    } else {
      return Usage();
    }
  } catch (const std::exception& e) {
    std::cerr << "sparrel-tool: " << e.what() << "\n";
    return 1;
  }
  std::cout << platform::Cp932ToUtf8(report);
  return 0;
}
