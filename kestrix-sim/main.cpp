// kestrix-sim: plays the mail client Kestrix K2 for its plug-ins.
#include <cstdlib>
#include <iostream>

#include "kestrix-sim/host.hpp"
#include "kestrix-sim/mail_store.hpp"
#include "kestrix-sim/options.hpp"
#include "kestrix-sim/plugin_loader.hpp"
#include "kestrix-sim/session.hpp"
#include "kestrix-sim/terminal_forms.hpp"
#include "kestrix-sim/terminal_ui.hpp"
#include "platform/console.hpp"
#include "platform/environment.hpp"
#include "platform/files.hpp"
#include "platform/main_window.hpp"
#include "platform/module.hpp"
#include "platform/program_arguments.hpp"
#include "platform/registry.hpp"
#include "platform/services.hpp"

namespace {

constexpr const char* kSettingsKey = "Software\\Orvane\\K2\\Settings";
// Where installers look for the mail client's folder: the folder part of this command.
constexpr const char* kUninstallKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\K2";
// The class of the mail client's main window; installers look for it to see whether it runs.
constexpr const char* kMainWindowClass = "Kestrix2MainFrame";

// The folders and registry values a mail client installation has.
bool PrepareDataFolder(const kestrix::Options& options, kestrix::MailStore& store, std::string& mailbox) {
  const std::string& dir = options.dataFolder;
  for (const char* sub : {"", "PlugIns", "Temp", "AddrBook"})
    if (!platform::CreateFolders(dir + sub)) {
      std::cerr << "kestrix-sim: cannot create " << dir << sub << "\n";
      return false;
    }
  const char* registry = std::getenv("KESTRIX_REGISTRY");
  if (!registry || !*registry) platform::SetEnvironmentValue("KESTRIX_REGISTRY", dir + "registry" + platform::kSeparator);
  platform::RegistryWrite(platform::Hive::CurrentUser, kSettingsKey, "DataDir", dir);
  platform::RegistryWrite(platform::Hive::LocalMachine, kUninstallKey, "UninstallString",
                          "\"" + platform::ExecutablePath() + "\"");
  const auto id = store.EnsureMailbox(options.mailbox, options.address);
  if (!id) {
    std::cerr << "kestrix-sim: cannot create the mailbox " << options.mailbox << "\n";
    return false;
  }
  mailbox = *id;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // The command line is UTF-8 text (menu items, mail and folder names), as
  // the terminal is, whatever the system's own code page.
  platform::ProgramArguments arguments(argc, argv, platform::ProgramArguments::Form::Utf8);
  // What it writes is UTF-8 too, and the bytes themselves on every system:
  // a mail shown keeps its own line ends.
  platform::UseUtf8Console();
  platform::WriteStandardOutputAsIs();
  std::string error;
  bool help = false;
  const auto options = kestrix::ParseOptions(arguments.Count(), arguments.Vector(), error, help);
  if (help) {
    std::cout << kestrix::HelpText();
    return kestrix::kOk;
  }
  if (!options) {
    std::cerr << "kestrix-sim: " << error << " (see --help)\n";
    return kestrix::kUsage;
  }
  if (!kestrix::Session::IsCommand(options->command[0])) {
    std::cerr << "kestrix-sim: unknown command '" << options->command[0] << "' (see --help)\n";
    return kestrix::kUsage;
  }
  kestrix::MailStore store(options->dataFolder);
  if (kestrix::Session::IsReadOnly(options->command) && !store.HasMailbox(options->mailbox)) {
    std::cerr << "kestrix-sim: "
              << (platform::FolderExists(options->dataFolder) ? "no mailbox " + options->mailbox + " in " : "no data folder ")
              << options->dataFolder << " (" << options->command[0] << " only reads; retrieve or tick makes one)\n";
    return kestrix::kFailed;
  }
  std::string mailbox;
  if (!PrepareDataFolder(*options, store, mailbox)) return kestrix::kFailed;
  if (options->command[0] == "register") {
    std::cout << "registered " << platform::ExecutablePath() << " with the data folder " << options->dataFolder
              << " in " << platform::RegistryFolder() << "\n";
    return kestrix::kOk;
  }

  std::deque<std::string> answers;
  if (!options->answersFile.empty()) {
    const auto text = platform::ReadFile(options->answersFile);
    if (!text) {
      std::cerr << "kestrix-sim: cannot read " << options->answersFile << "\n";
      return kestrix::kUsage;
    }
    answers = kestrix::ReadAnswers(*text);
  }
  // Boxes, forms and dialogs take their answers from one queue, in the order they ask.
  kestrix::AnswerQueue queue(std::move(answers), platform::StandardInputIsTerminal() ? &platform::ConsoleInput() : nullptr);
  kestrix::TerminalUi ui(options->answer, queue, options->shift, options->ctrl);
  platform::SetUi(&ui);
  kestrix::TerminalForms forms(queue, ui);
  platform::forms::SetFormHost(&forms);
  // Offline, the plug-ins' own connection test agrees with KXA_Connect.
  platform::OfflineNetwork offline;
  if (options->offline) platform::SetNetwork(&offline);

  int status = kestrix::kOk;
  {
    // The main window is open for the whole session.
    const platform::MainWindow window(kMainWindowClass);
    kestrix::Host host(*options, store);
    host.SetCurrentFolder(mailbox + kestrix::kInboxName + "\\");
    kestrix::Session session(host, ui, std::cout);
    session.SetForms(&forms, &queue);
    session.SetWindow(&window);
    std::vector<std::string> libraries;
    if (!kestrix::Session::IsOffline(options->command[0])) {
      const std::string plugIns = std::string("PlugIns") + platform::kSeparator;
      std::vector<std::string> folders{options->dataFolder + plugIns};
      if (options->exePlugins) {
        const std::string exe = platform::ExecutablePath();
        folders.push_back(exe.substr(0, exe.find_last_of("/\\") + 1) + plugIns);
      }
      libraries = kestrix::FindPluginLibraries(folders, options->extraPlugins);
    }
    session.Start(libraries);
    status = session.Run(options->command);
    session.Finish();
  }
  platform::forms::SetFormHost(nullptr);
  platform::SetUi(nullptr);
  platform::SetNetwork(nullptr);
  return status;
}
