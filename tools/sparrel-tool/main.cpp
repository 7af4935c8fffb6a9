// sparrel-tool: shows what the classifier sees in a mail.
//   sparrel-tool tokens MAILFILE
//   sparrel-tool score MAILFILE --plugin-folder DIR [--mode PG|GR|GF]
//   sparrel-tool learn spam|clean --plugin-folder DIR MAILFILE...
// A mail file is stored and read back as kestrix-sim stores a retrieved mail
// (an mbox file gives several mails), so the tool sees what the plug-in sees.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <string>

#include "platform/files.hpp"
#include "platform/text_codec.hpp"
#include "plugin/bayes/classifier_state.hpp"
#include "plugin/bayes/learning.hpp"
#include "plugin/core/process_state.hpp"
#include "tools/sparrel-tool/report.hpp"
#include "tools/sparrel-tool/standalone.hpp"

namespace {

int Usage() {
  std::cerr << "usage: sparrel-tool tokens MAILFILE\n"
               "       sparrel-tool score MAILFILE --plugin-folder DIR [--mode PG|GR|GF]\n"
               "       sparrel-tool learn spam|clean --plugin-folder DIR MAILFILE...\n";
  return 2;
}

int Fail(const std::string& message) {
  std::cerr << "sparrel-tool: " << message << "\n";
  return 1;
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
    Fail("--plugin-folder needs a folder");
    return std::nullopt;
  }
  if (!platform::FolderExists(arg)) {
    Fail(arg + " is not a folder");
    return std::nullopt;
  }
  return arg.back() == '/' ? arg : arg + '/';
}

// Learns the mails of the files into a plug-in folder's database as the
// batch learning does (non-interactive, stopping at a full database), then
// saves the database and the counters.
int Learn(sparrel::offline::Standalone& standalone, bool spam, const std::string& folderArg, char** files, int count) {
  const auto folder = PluginFolderArgument(folderArg);
  if (!folder) return 1;
  if (const std::string err = sparrel::offline::LoadPluginFolder(*folder); !err.empty()) return Fail(err);
  int mails = 0, learned = 0;
  bool full = false;
  for (int i = 0; i < count && !full; ++i) {
    const auto ids = standalone.Import(files[i]);
    if (!ids) return Fail(std::string("cannot read ") + files[i]);
    for (std::size_t k = 0; k < ids->size() && !full; ++k) {
      ++mails;
      const auto step = sparrel::LearnOneOfBatch(standalone.CurrentSource((*ids)[k]), spam);
      learned += step == sparrel::BatchStep::Learned;
      full = step == sparrel::BatchStep::Full;
    }
  }
  if (spam)
    sparrel::SaveSpamTokenDb();
  else
    sparrel::SaveCleanTokenDb();
  sparrel::SaveMailCounts();
  const auto& c = sparrel::Classifier();
  std::cout << "learned " << learned << " of " << mails << " mails as " << (spam ? "spam" : "clean")
            << ": Sparrel.spm " << c.spamTokenDb.GetCount() << " entries, Sparrel.cln " << c.cleanTokenDb.GetCount()
            << " entries\n";
  if (full) return Fail(platform::Cp932ToUtf8(sparrel::TokenDbLimitMessage()));
  return 0;
}

// The report of every mail of the file, each headed by its number when there are several.
int Report(sparrel::offline::Standalone& standalone, const std::string& mailFile,
           const std::function<std::string(const std::string&)>& report) {
  const auto ids = standalone.Import(mailFile);
  if (!ids) return Fail("cannot read " + mailFile);
  std::string out;
  for (std::size_t i = 0; i < ids->size(); ++i) {
    if (ids->size() > 1) out += "== mail " + std::to_string(i + 1) + " of " + std::to_string(ids->size()) + " ==\n";
    out += report(standalone.CurrentSource((*ids)[i]));
  }
  std::cout << platform::Cp932ToUtf8(out);
  return 0;
}

int Run(int argc, char** argv, sparrel::offline::Standalone& standalone) {
  const std::string command = argv[1];
  if (command == "learn") {
    const std::string kind = argc >= 6 ? argv[2] : "";
    if ((kind != "spam" && kind != "clean") || std::string(argv[3]) != "--plugin-folder") return Usage();
    return Learn(standalone, kind == "spam", argv[4], argv + 5, argc - 5);
  }
  if (argc < 3) return Usage();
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
  if (command == "tokens") return Report(standalone, argv[2], sparrel::offline::TokensReport);
  if (command != "score" || !folder) return Usage();
  folder = PluginFolderArgument(*folder);
  if (!folder) return 1;
  if (const std::string err = sparrel::offline::LoadPluginFolder(*folder); !err.empty()) return Fail(err);
  auto& settings = sparrel::State().settings;
  if (!mode.empty()) settings.bayes.mode = mode;
  const auto m = sparrel::ParseScoreMode(settings.bayes.mode);
  if (!m) {
    std::cerr << "sparrel-tool: unknown mode " << settings.bayes.mode << "\n";
    return 2;
  }
  return Report(standalone, argv[2], [&](const std::string& source) { return sparrel::offline::ScoreReport(source, *m); });
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  ScratchFolder scratch;
  if (scratch.path.empty()) return Fail("cannot create a scratch folder");
  try {
    sparrel::offline::Standalone standalone(scratch.path);
    sparrel::State().pluginFolder = scratch.path;
    return Run(argc, argv, standalone);
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
}
