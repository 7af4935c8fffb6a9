// sparrel-tool: shows what the classifier sees in a mail.
//   sparrel-tool tokens MAILFILE
//   sparrel-tool score MAILFILE --plugin-folder DIR [--mode PG|GR|GF]
//   sparrel-tool learn spam|clean --plugin-folder DIR MAILFILE...
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "platform/files.hpp"
#include "platform/text_codec.hpp"
#include "plugin/bayes/classifier_state.hpp"
#include "plugin/bayes/learning.hpp"
#include "plugin/core/process_state.hpp"
#include "tools/sparrel-tool/report.hpp"

namespace {

int Usage() {
  std::cerr << "usage: sparrel-tool tokens MAILFILE\n"
               "       sparrel-tool score MAILFILE --plugin-folder DIR [--mode PG|GR|GF]\n"
               "       sparrel-tool learn spam|clean --plugin-folder DIR MAILFILE...\n";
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

// The folder of --plugin-folder, ending in '/'; nullopt, after saying why,
// when it is empty or not an existing folder: the databases and the settings
// are never written to the root or to a folder made up by a typing error.
std::optional<std::string> PluginFolderArgument(const std::string& arg) {
  if (arg.empty()) {
    std::cerr << "sparrel-tool: --plugin-folder needs a folder\n";
    return std::nullopt;
  }
  if (!platform::FolderExists(arg)) {
    std::cerr << "sparrel-tool: " << arg << " is not a folder\n";
    return std::nullopt;
  }
  return arg.back() == '/' ? arg : arg + '/';
}

// Learns mails into a plug-in folder's database as the batch learning does
// (RegisterTokens, non-interactive), then saves the database and the counters.
int Learn(int argc, char** argv) {
  if (argc < 6 || std::string(argv[3]) != "--plugin-folder") return Usage();
  const std::string kind = argv[2];
  if (kind != "spam" && kind != "clean") return Usage();
  const auto folderArg = PluginFolderArgument(argv[4]);
  if (!folderArg) return 1;
  const std::string folder = *folderArg;
  ScratchFolder scratch;
  sparrel::offline::PrepareStandalone(scratch.path);
  if (const std::string err = sparrel::offline::LoadPluginFolder(folder); !err.empty()) {
    std::cerr << "sparrel-tool: " << err << "\n";
    return 1;
  }
  const bool spam = kind == "spam";
  int learned = 0;
  bool full = false;
  try {
    for (int i = 5; i < argc && !full; ++i) {
      const auto source = platform::ReadFile(argv[i]);
      if (!source) {
        std::cerr << "sparrel-tool: cannot read " << argv[i] << "\n";
        return 1;
      }
      const auto step = sparrel::LearnOneOfBatch(*source, spam);
      learned += step == sparrel::BatchStep::Learned;
      full = step == sparrel::BatchStep::Full;
    }
    if (spam)
      sparrel::SaveSpamTokenDb();
    else
      sparrel::SaveCleanTokenDb();
    sparrel::SaveMailCounts();
  } catch (const std::exception& e) {
    std::cerr << "sparrel-tool: " << e.what() << "\n";
    return 1;
  }
  const auto& c = sparrel::Classifier();
  std::cout << "learned " << learned << " of " << (argc - 5) << " mails as " << kind << ": Sparrel.spm "
            << c.spamTokenDb.GetCount() << " entries, Sparrel.cln " << c.cleanTokenDb.GetCount() << " entries\n";
  if (full) {
    std::cerr << "sparrel-tool: " << platform::Cp932ToUtf8(sparrel::TokenDbLimitMessage()) << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::string(argv[1]) == "learn") return Learn(argc, argv);
  if (argc < 3) return Usage();
  const std::string command = argv[1];
  const std::string mailFile = argv[2];
  std::optional<std::string> folder;
  std::string mode;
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
      if (!folder) return Usage();
      folder = PluginFolderArgument(*folder);
      if (!folder) return 1;
      if (const std::string err = sparrel::offline::LoadPluginFolder(*folder); !err.empty()) {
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
