/*
 * Runs the plug-in's start and exit. OnStart creates the context, seeds the random generator,
 * fills the command table, finds the plug-in folder, removes leftover temporaries and reads the
 * settings. A first start only prepares a new report sheet. A normal start loads databases, lists
 * and the sheet under a progress dialog, then builds or downloads the block list, and only its end
 * clears startupInProgress, which the command guards and OnExit read. OnExit refuses while that
 * flag is set, then saves settings and the sheet, releases objects and waits for the settings
 * dialog before ending the context.
 */
#include "plugin/app/lifecycle.hpp"

#include <random>
#include <string>

#include "platform/files.hpp"
#include "platform/message_pump.hpp"
#include "platform/module.hpp"
#include "platform/registry.hpp"
#include "platform/services.hpp"
#include "plugin/app/command_table.hpp"
#include "plugin/app/plugin_context.hpp"
#include "plugin/bayes/classifier_state.hpp"
#include "plugin/core/date_time.hpp"
#include "plugin/core/error_box.hpp"
#include "plugin/core/log.hpp"
#include "plugin/core/log_banner.hpp"
#include "plugin/core/process_state.hpp"
#include "plugin/core/settings_store.hpp"
#include "plugin/core/text.hpp"
#include "plugin/app/list_service.hpp"
#include "plugin/filter/filter_lists.hpp"
#include "plugin/filter/statistics.hpp"
#include "plugin/host/kestrix_api.hpp"
#include "plugin/report/report_state.hpp"
#include "plugin/report/spamcop_account.hpp"
#include "plugin/ui/gestures.hpp"
#include "plugin/ui/plugin_forms.hpp"
#include "plugin/ui/settings_dialog.hpp"
#include "sparrel/messages.hpp"

namespace sparrel {
namespace {

// Default-seeded until OnStart reseeds it from random_device; ReadSettings draws from it.
std::mt19937& Random() {
  static std::mt19937 random;
  return random;
}

ProgressDialog& Progress() { return SettingsForm().progress; }

void Step() { Progress().Step(); }

// While the progress dialog shows a box it leaves the stay-on-top state.
void ShowStartBox(std::string_view text) {
  Progress().stayOnTop = false;
  platform::ui().ShowMessageBox(std::string(text), "Sparrel", platform::Icon::Warning, platform::Buttons::Ok);
  Progress().stayOnTop = true;
}

// Records the folders and start tick the rest of the start uses; pluginFolder must be set before
// OnStart removes temporaries and reads settings there.
void DetermineFolders() {
  auto& state = State();
  const std::string data = Api().DataFolder();
  // A missing registry value reads as empty, which makes ResolvePluginFolder use the host's data
  // folder.
  const std::string registryDir =
      platform::RegistryRead(platform::Hive::CurrentUser, "Software\\Orvane\\K2\\Settings", "DataDir").value_or("");
  state.pluginFolder = ResolvePluginFolder(data, registryDir, LibraryFolder());
  platform::CreateFolders(state.pluginFolder);  // a failure is reported by the settings reader
  state.hostTempFolder = Api().TempFolder();
  state.hostDataFolder = data;
  // Start tick for the start-time line logged at the end of NormalStart.
  state.startTick = platform::clock().TickCount();
  state.flags.pendingMove = false;
}

void PrepareFirstStart() {
  const int year = platform::clock().Now().year;
  Statistics() = MakeReportSheet(year);
  State().startYear = year;
  // The base date is the day before 1 January of the start year, i.e. the previous year's last
  // day.
  State().reportBaseDate = DateOfDayNumber(DayNumber(year, 1, 1) - 1);
  auto& s = CurrentSettings();
  s.unCon = "On";
  s.gettingTime = 3;
}

void LoadListsAndSheet() {
  LoadTokenDatabasesAtStart();
  LoadStopWordsAtStart();
  LoadRejectedTldList();
  LoadReportSheetAtStart();
  // Each Step advances the progress dialog by one.
  Step();
  Log(" [Start]Xls Read OK");
  Log(" [Start]TotalSpamCount To " + std::to_string(Statistics().totalSpam));
  LoadWhiteListOnStart(WhiteListKind::Mail);
  Step();
  LoadWhiteListOnStart(WhiteListKind::Ip);
  Step();
}

void BuildListWithoutDownload() {
  Log(" [Start]WakeOff Start");
  Log(" [Strat]List Create Start(Get)");
  BuildBlockListFromFiles();
  Step();
  if (!CurrentSettings().firstBootAbsent) Log(" [Strat]List Create OK(No Get)");
}

void DownloadAtStart() {
  auto& s = CurrentSettings();
  Log(" [Start]WakeOn Start");
  // Dials only when no connection is present.
  if (!platform::network().Connected()) platform::network().Dial();
  const double minutes = RefreshMinutes(s.gettingTime);
  double time = 0;
  // An unreadable stored time falls back to now, in the milliseconds form that ToMsec gives.
  try {
    time = ToFloat(s.time);
  } catch (const ConversionError&) {
    time = ToMsec(platform::clock().Now());
  }
  // The stored time is moved back by RefreshMinutes of gettingTime before the download reads it.
  s.time = MsecText(time - minutes * 60001.0);
  Log(" [Start]BeginTime:" + s.time);
  const std::string dataFile = State().pluginFolder + "Sparrel.dat";
  int result = 0;
  try {
    // A throw from the download counts as result 0; the kListGetFailedM1 box is shown only when
    // Sparrel.dat is missing too.
    result = DownloadBlockList();
  } catch (const std::exception&) {
    Log(" [Start]ListGet Error !");
    if (!platform::FileExists(dataFile)) {
      Log(" [Start]Data File Not Found! is Exit...");
      ShowStartBox(msg::kListGetFailedM1);
    }
    result = 0;
  }
  Step();
  // A download that failed on its way (a version page that failed or was
  // no version page, an error, a data file that could not be fetched) builds
  // nothing, but the files of the last good one are still there: the run
  // goes on filtering with that list instead of none, whatever else the
  // failure stops for the rest of the run.
  if (MasterBlockListEmpty() && platform::FileExists(dataFile)) BuildBlockListFromFiles();
  // Result 2 shows a box and returns before listBuildDone is set; 5 marks the service unavailable,
  // which PassesGuards then refuses; any other nonzero result builds from the downloaded files,
  // and 0 builds nothing more.
  if (result == 2) return ShowStartBox(msg::kListGetFailedM2);
  if (result == 5) {
    State().flags.serviceUnavailable = true;
    return;
  }
  if (result != 0) {
    Log(" [Strat]List Get OK(Get)");
    BuildBlockListFromFiles();
    Step();
    Log(" [Strat]List Create OK(Get)");
  }
  Log(" [Start]All List Create Ok");
  State().flags.listBuildDone = true;
}

void NormalStart(std::string storedWakeOn) {
  auto& state = State();
  auto& s = state.settings;
  // A slot's hot key is registered only when its useHotKey entry is false.
  for (int slot = 0; slot < 5; ++slot)
    if (!s.useHotKey[static_cast<std::size_t>(slot)]) RegisterHotKeySlot(slot, s.hotKey[static_cast<std::size_t>(slot)]);
  // Shift held at start, or beginListGet, turns the download off for this start only; the stored
  // wakeOn is put back near the end.
  if (platform::ui().KeyHeld(platform::Key::Shift) || s.beginListGet) s.wakeOn = "Off";
  // Ctrl held at start skips building any block list.
  if (platform::ui().KeyHeld(platform::Key::Ctrl)) s.noFilter = "True";

  BackUpLog(state.pluginFolder);
  LoadUrlBlockList();
  if (s.LoggingOn()) WriteStartBanner(Api().Take(Api().KXA_GetVersion()).value_or(""), LibraryFolder());
  Log(" [Start]System Ver.K2 Plug-in AntiSpam V11 OK");
  Log(" [Start]hdpar " + s.directory.investigationSiteName);
  Log(" [Start]Supermono " + s.directory.superHost);
  LogUrlBlockListFound();
  CheckSpamCopAccount();

  auto& progress = Progress();
  progress = ProgressDialog{0, 22, "Sparrel (Please Wait...)", s.startSplash, true};
  Api().SetMessageText("Sparrel (Please Wait...)");
  Log(" [Start]IniRead OK");
  LoadListsAndSheet();
  // Cleared before the start's own download, so that download does not run as a command's version
  // check.
  state.flags.versionCheckRequested = false;
  if (s.noFilter != "True") {
    if (s.wakeOn != "On")
      BuildListWithoutDownload();
    else
      DownloadAtStart();
  }
  Log(" [Start]Form2Close OK");
  if (s.mouseG == "On") Log(InstallGestureHook() ? " [Start]MouseG Start" : " [Start]MouseG Start(Another View)");
  Step();
  // The bar is filled and hidden whatever number of Steps actually ran.
  progress.position = progress.maximum;
  progress.visible = false;
  s.wakeOn = storedWakeOn;
  Log(" [Start]StartingBenchTime is " + std::to_string(platform::clock().TickCount() - state.startTick) + "msec");
  Log(" [Start]Start All Command OK");
  state.flags.startupInProgress = false;
}

void SaveSheetAtExit() {
  const int year = platform::clock().Now().year;
  const std::string path = ReportFilePath(year);
  // A run that crosses into a new year starts a new sheet at the new year's path instead of saving
  // the old one there.
  if (year == State().startYear) {
    Log(SaveReportSheet(path) ? " [Exit]Report Save OK " + path : std::string(" [Exit]Report Save Error!"));
  } else {
    NewReportSheet(path);
    Log(" [Exit]NewReport Save OK " + path);
  }
}

void WaitForDialogRelease() {
  const auto start = platform::clock().TickCount();
  // Pumps messages until the settings dialog reports its release, giving up after more than 5000
  // ticks.
  while (!State().flags.settingsDialogReleased) {
    platform::PumpMessages();
    platform::clock().Sleep(1);
    if (platform::clock().TickCount() - start > 5000) {
      Log(" [Sparrel]Form Release TimeOut...");
      return;
    }
  }
}

}  // namespace

namespace {
// Empty means no override, so LibraryFolder asks the platform for the folder of the module holding
// OnStart.
std::string& LibraryFolderOverride() {
  static std::string folder;
  return folder;
}
}  // namespace

void OverrideLibraryFolder(const std::string& folder) { LibraryFolderOverride() = folder; }

std::string LibraryFolder() {
  if (!LibraryFolderOverride().empty()) return LibraryFolderOverride();
  return platform::ModuleFolder(reinterpret_cast<const void*>(&OnStart));
}

std::string ResolvePluginFolder(const std::string& data, const std::string& registryDir,
                                const std::string& libraryFolder) {
  // Without a registry value the host's own folder is the data folder.
  const std::string base = (!registryDir.empty() && data != registryDir) ? registryDir : data;
  // The PlugIns folder under the base is used only when it already holds the settings file;
  // otherwise the library's own folder is.
  const std::string folder = base + "PlugIns" + platform::kSeparator;
  if (platform::FileExists(folder + kSettingsFile)) return folder;
  return libraryFolder;
}

int OnStart() {
  StartContext();  // the forms, BlockListLock, the tables, databases and lists
  auto& state = State();
  Random().seed(std::random_device{}());
  state.flags.startupInProgress = true;
  FillCommandTable();
  DetermineFolders();
  // Temporaries that an interrupted save (a crash, a kill) left beside the
  // plug-in's files go before anything is read; each is as large as its file.
  platform::RemoveLeftoverTemporaries(state.pluginFolder, "Sparrel");
  bool firstStart = false;
  try {
    // ReadSettings answers true on a first start.
    firstStart = ReadSettings(Random());
    ShowReadSettings(state.settings);
  } catch (const std::exception& e) {
    ShowReadSettings(state.settings);  // what was read before the error
    // The start-up stops here; StartupInProgress stays set until the host ends.
    HandleUncaughtError(e.what(), reinterpret_cast<const void*>(&OnStart));
    return 0;
  }
  // A first start returns after setting defaults, with startupInProgress still set and no block
  // list built.
  if (firstStart) {
    PrepareFirstStart();
    return 0;
  }
  // wakeOn is passed by value because NormalStart may change the setting and restores it from this
  // copy.
  NormalStart(state.settings.wakeOn);
  return 0;
}

int OnExit() {
  auto& state = State();
  Log(" [Exit]Exit Start");
  // While start-up is in progress the host gets -1 and nothing is saved.
  if (state.flags.startupInProgress) {
    Log(" [Exit]Busy...");
    return -1;
  }
  try {
    DisconnectHttpClient();
  } catch (...) {
    // The shutdown goes on whatever the connection does.
  }
  // DiffTime and RandomID are written only when the service was not marked unavailable.
  if (!state.flags.serviceUnavailable) {
    WriteSetting("Set", "DiffTime", std::to_string(state.settings.diffTime));
    WriteSetting("Set", "RandomID", state.settings.randomId);
  }
  Log(" [Exit]IniFile Write OK");
  try {
    if (ContextMenuSuppressionActive()) EndContextMenuSuppression();
  } catch (...) {
    Log(" [Exit]Error MouseGesture NG!");
  }
  // Without a settings file only the farewell lines are logged; the sheet and data files are left
  // alone.
  if (platform::FileExists(SettingsPath())) {
    SaveSheetAtExit();
    // After a smallSizeChanged run the three SPIP keys are blanked and both downloaded list files
    // removed.
    if (state.flags.smallSizeChanged) {
      for (const char* key : {"SPIP", "SPIP1", "SPIP2"}) WriteSetting("Set", key, "");
      platform::RemoveFile(state.pluginFolder + "Sparrel.dat");
      platform::RemoveFile(state.pluginFolder + "Sparrel.dif");
    }
    if (Reports().web.StopBrowsing()) Log(" [Exit]WebBrowse Stop");
    Log(" [Exit]Component Free Start");
  } else {
    Log(" [Exit]First Strat With End");
    Log(" [Exit]Bye!");
  }
  // Objects are released before the wait for the settings dialog, and the context ends last, after
  // the final log lines.
  ReleaseObjects();
  WaitForDialogRelease();
  Log(" [Sparrel]Logging Terminated");
  Log(" [Sparrel]Bye! & See You Next Again!");
  EndContext();
  return 0;
}

}  // namespace sparrel
