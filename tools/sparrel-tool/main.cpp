// sparrel-tool: shows what the classifier sees in a mail (--help describes
// the commands). A mail file is stored and read back as kestrix-sim stores a
// retrieved mail (an mbox file gives several mails), so the tool sees what
// the plug-in sees.

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "platform/console.hpp"
#include "platform/files.hpp"
#include "platform/program_arguments.hpp"
#include "platform/temporary_folder.hpp"
#include "platform/text_codec.hpp"
#include "plugin/bayes/classifier_state.hpp"
#include "plugin/bayes/learning.hpp"
#include "plugin/core/process_state.hpp"
#include "tools/sparrel-tool/report.hpp"
#include "tools/sparrel-tool/standalone.hpp"

namespace {

constexpr const char* kUsage =
    "usage: sparrel-tool tokens MAILFILE\n"
    "       sparrel-tool score MAILFILE --plugin-folder DIR [--mode PG|GR|GF]\n"
    "       sparrel-tool learn spam|clean --plugin-folder DIR MAILFILE...\n"
    "       sparrel-tool --help\n";

constexpr const char* kHelp = R"HELP(
sparrel-tool shows what Sparrel's Bayesian classifier sees in a mail, and
teaches a plug-in folder from mail files, without the mail client.

MAILFILE is a mail as retrieved (.eml, any line ends; stored with CR LF and a
NUL byte as a blank, as kestrix-sim retrieve stores it) or an mbox file (a
first line starting "From "), whose mails are reported one by one, each under
its number. A plug-in folder (DIR) is one where the plug-in keeps its data:
the token databases "Sparrel.spm" (spam) and "Sparrel.cln" (clean mail) and
"Sparrel.ini" (the mail counts SpamMailCount and WhiteMailCount of [Set], the
[Bayes] settings); it must exist. Output is UTF-8.

Commands:
  tokens MAILFILE
      The analysed text of the mail (headers and the readable body, as the
      tokenizer takes them; "(Japanese)" when the mail counts as Japanese)
      and the accepted tokens, in the order the classifier takes them.
  score MAILFILE --plugin-folder DIR [--mode PG|GR|GF]
      Every token's spam and clean counts in the databases, its ratios and
      its probability; the combination; the score and the verdict against
      [Bayes] Judge (default 0.9: a score at or above it is spam). --mode
      overrides [Bayes] Mode. A folder without training data (no mail learned
      into either database) gives no verdict: the tool says so and exits 1.
  learn spam|clean --plugin-folder DIR MAILFILE...
      Learns the mails of the files as spam or as clean mail, as the plug-in's
      command for several selected mails does, then saves the database and
      the mail counts. A file that is not a mail (empty, or not starting with
      a header line "Name: value") is named and left out, and the exit status
      is 1; a full database ends the learning with its limit message.
  --help
      This text.

Scoring methods (--mode, [Bayes] Mode):
  PG  Paul Graham: a token's probability is its spam ratio against its
      clean ratio (clean counts weigh double); a token seen fewer than
      [Bayes] TokenJudgeNum times (2 x clean + spam count) gets NoneToken.
      The [Bayes] CutOff tokens farthest from 0.5 are combined:
      score = prod / (prod + inv), prod = p1 x p2 x ..., inv = (1-p1) x
      (1-p2) x ...
  GR  Gary Robinson: every token counts; each probability is moderated by
      how often the token was seen, then combined through geometric means:
      P' = 1 - (prod (1-f))^(1/N), Q' = 1 - (prod f)^(1/N),
      score = ((P' - Q') / (P' + Q') + 1) / 2.
  GF  Gary Robinson-Fisher: the moderated probabilities of GR, combined by
      Fisher's method: P' = 1 - T(2N, -2 ln G), Q' = 1 - T(2N, -2 ln H), where
      G and H are the geometric means of (1-f) and f and T the tail
      probability with 2N degrees of freedom; score = (1 + P' - Q') / 2.

Exit status: 0 done, 1 an error (a file that cannot be read or is not a mail,
no training data, a full database, a bad folder or setting), 2 wrong usage.
)HELP";

int Usage() {
  std::cerr << kUsage;
  return 2;
}

int Fail(const std::string& message) {
  std::cerr << "sparrel-tool: " << message << "\n";
  return 1;
}

struct ScratchFolder {
  std::string path = platform::MakeTemporaryFolder("sparrel-tool");
  ~ScratchFolder() {
    if (!path.empty()) platform::RemoveFolderTree(path);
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
  bool full = false, notMail = false;
  for (int i = 0; i < count && !full; ++i) {
    std::vector<std::string> rejected;
    const auto ids = standalone.Import(files[i], &rejected);
    if (!ids) return Fail(std::string("cannot read ") + files[i]);
    for (const auto& origin : rejected) Fail(origin + " is not a mail (no header line \"Name: value\" at its start); left out");
    notMail = notMail || !rejected.empty();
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
  return notMail ? 1 : 0;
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
  if (!sparrel::offline::HasTrainingData())
    return Fail("no training data in " + *folder + ": no mail has been learned, so there is no verdict (learn spam and "
                "clean mails first, e.g. sparrel-tool learn spam --plugin-folder " + *folder + " MAILFILE...)");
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

int main(int rawCount, char** rawVector) {
  // File names in the mail client's code page, whatever the system's own.
  platform::ProgramArguments arguments(rawCount, rawVector);
  // Its reports are UTF-8, byte for byte those of every system.
  platform::UseUtf8Console();
  platform::WriteStandardOutputAsIs();
  const int argc = arguments.Count();
  char** argv = arguments.Vector();
  if (argc < 2) return Usage();
  if (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h") {
    std::cout << kUsage << kHelp;
    return 0;
  }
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
