/*
 * Runs one block list download as a Download object whose members carry what each step finds out
 * to the later steps. Run either reads the version page first and fetches through
 * FetchAfterVersionCheck, or goes straight to Refresh. Both fetch the diff into diff_, read its
 * epoch into epoch_ and fetch the data file into data_ when that epoch is newer than
 * settings.diffTime; FetchAfterVersionCheck also fetches it when the data file is missing.
 * SaveFiles writes what was fetched, and Build then rebuilds the base list and merges the diff, as
 * newData_, diffOnly_ and the first-build flag decide.
 */
#include "plugin/listsvc/block_list_download.hpp"

#include <cstdint>
#include <limits>
#include <optional>

#include "platform/files.hpp"
#include "platform/message_pump.hpp"
#include "platform/services.hpp"
#include "plugin/core/date_time.hpp"
#include "plugin/core/log.hpp"
#include "plugin/core/log_banner.hpp"
#include "plugin/core/settings_store.hpp"
#include "plugin/core/text.hpp"
#include "plugin/core/value_forms.hpp"
#include "plugin/listsvc/service_directory.hpp"
#include "sparrel/messages.hpp"

namespace sparrel {
namespace {

// Request results that start with "NG" are failures; any other text counts as success.
bool Failed(const std::string& result) { return StartsWith(result, "NG"); }

void ShowBox(std::string_view text, std::string_view caption, platform::Icon icon) {
  platform::ui().ShowMessageBox(std::string(text), std::string(caption), icon, platform::Buttons::Ok);
}

std::optional<std::string> CheckDiffFile(const std::string& body, const ScrambleKey& key) {
  // Passed to FetchFile as the check of a diff body; a returned text is the reason for refusing
  // it.
  if (body.size() < 4) return std::string("diff file shorter than its epoch");
  // "DiffTime" keeps the epoch as a 32-bit setting; a larger one could not be
  // read back at the next start.
  if (DiffEpochOf(body, key).value_or(0) > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()))
    return std::string("diff epoch larger than 2147483647");
  return std::nullopt;
}

// One run of the download and what it found out.
class Download {
 public:
  // Paths are built by appending the file names to folder_.
  explicit Download(BlockListService& s) : s_(s), folder_(s.store.folder) {}
  int Run();

 private:
  std::optional<int> CheckVersion();
  std::optional<int> RefuseService(ServiceState state);
  void TakeDirectory(const std::string& directory);
  void ShowTeamMessage(const std::string& message);
  std::optional<int> FetchAfterVersionCheck();
  void Refresh();
  void Build();

  std::string GetDiff();
  std::string GetData();
  bool SaveFiles();

  BlockListService& s_;
  std::string folder_;
  // The fetched files, saved together once both are in (SaveFiles).
  std::string diff_, data_;
  // newData_: a data file was fetched this run and is saved and rebuilt; diffOnly_: only the diff
  // changed, so Build merges without rebuilding; failed_: Build is skipped.
  bool newData_ = false, diffOnly_ = false, failed_ = false;
  // Empty until a diff was fetched and read; Build takes DiffTime from it only when it is set.
  std::optional<long long> epoch_;
};

std::string Download::GetDiff() {
  Log(" [HTTPReq]BodyStart");
  const auto& key = s_.store.key;
  // Fetches the diff from spip2 into diff_, checked by CheckDiffFile.
  return s_.http.FetchFile(s_.settings.directory.spip2, folder_ + kDiffFile,
                           [&key](const std::string& body) { return CheckDiffFile(body, key); }, diff_);
}

std::string Download::GetData() {
  Log(" [HTTPReq]BodyStart");
  const auto& store = s_.store;
  return s_.http.FetchFile(
      s_.settings.directory.spip1, folder_ + kDataFile,
      [&store](const std::string& body) { return CheckDataFile(body, store.key, store.maxListBytes); }, data_);
}

// A new data file is stamped, then saved, and its diff saved last: a kill
// between two of the saves leaves either the old pair or a diff that the
// stamp shows not to belong to the data file (MergeDiff leaves it out).
// False when the data file could not be saved; the old pair stays then.
bool Download::SaveFiles() {
  const auto save = [this](const char* name, const std::string& bytes) {
    const std::string path = folder_ + name;
    if (!platform::WriteFileAtomic(path, bytes)) {
      Log(" [HTTPReq]SaveToFile Error " + path);
      return false;
    }
    Log(" [HTTPReq]SaveToFile " + path);
    return true;
  };
  if (newData_) {
    // Both callers read epoch_ before setting newData_, so the stamp carries the epoch of the diff
    // fetched with this data file.
    if (!WriteDataStamp(folder_, static_cast<std::uint32_t>(epoch_.value_or(0)), data_)) {
      Log(" [HTTPReq]SaveToFile Error " + folder_ + kSettingsFile);
      return false;
    }
    if (!save(kDataFile, data_)) return false;
  }
  // The diff's save result is not checked; true still means the data file, when one was fetched,
  // is in place.
  save(kDiffFile, diff_);
  return true;
}

std::optional<int> Download::RefuseService(ServiceState state) {
  // Supported lets the caller go on; every other state shows its notice and returns 5.
  if (state == ServiceState::Supported) return std::nullopt;
  auto& ui = platform::ui();
  // Set for all refusals, so later calls of Run return 0 at once.
  s_.flags.serviceUnavailable = true;
  switch (state) {
    case ServiceState::Ended:
      ui.Beep(platform::Sound::Default);
      ShowBox(msg::kServiceEnded, "Sparrel", platform::Icon::Information);
      Log(" [ListGet]Service Down...");
      break;
    case ServiceState::Maintenance:
      ui.Beep(platform::Sound::Default);
      ShowBox(std::string(msg::kServiceMaintenance) + std::string(msg::kServiceInfoPage) + SPARREL_WEB_SITE_URL,
              "Sparrel", platform::Icon::Information);
      Log(" [ListGet]Service Maintenance...");
      break;
    case ServiceState::Unsupported: {
      const std::string text =
          std::string(msg::kServiceUpdateHead) + kPluginVersion + std::string(msg::kServiceUpdateTail);
      const auto answer = ui.ShowMessageBox(text, std::string(msg::kServiceUpdateCaption), platform::Icon::Question,
                                            platform::Buttons::YesNo);
      // The download page opens only on Yes and only when a callback was given.
      if (answer == platform::Answer::Yes && s_.openDownloadPage) s_.openDownloadPage();
      Log(" [ListGet]System UPDATE!");
      break;
    }
    case ServiceState::Supported: break;
  }
  return 5;
}

void Download::ShowTeamMessage(const std::string& message) {
  auto& settings = s_.settings;
  // Only a message that IsNewTeamMessage reports as new is shown; it is then remembered in
  // settings and stored Base64-encoded.
  if (!IsNewTeamMessage(message, settings.lastMessage)) return;
  Log(" [ListGet]Please README");
  settings.lastMessage = message;
  if (s_.showTeamMessage) s_.showTeamMessage(TeamMessageBanner(message));
  // teamMesNg suppresses the beep and the box; the banner is still shown.
  if (!settings.teamMesNg) {
    platform::ui().Beep(platform::Sound::Default);
    ShowBox(TeamMessageBoxText(message), "Sparrel", platform::Icon::Information);
  }
  WriteSetting("Set", "LastMessage", Base64Encode(message));
}

void Download::TakeDirectory(const std::string& directory) {
  auto& settings = s_.settings;
  auto& d = settings.directory;
  // One of ten alternatives, chosen uniformly from the shared generator, picks the server entry of
  // the directory.
  const int alternative = std::uniform_int_distribution<int>(0, 9)(s_.random);
  ListServer server = ListServerOf(directory, alternative);
  ShowTeamMessage(server.teamMessage);
  d.spip = server.host;
  Log(" [ListGet]Set Host" + std::to_string(alternative));
  d.spip1 = server.dataUrl;
  d.spip2 = server.diffUrl;
  // Compares with the text "True".
  if (settings.smallDataSize == "True") {
    d.spip1 = SmallListAddress(d.spip1);
    d.spip2 = SmallListAddress(d.spip2);
  }
  d.verCheck = ServiceKeysOf(directory);
  // Records the current time in milliseconds as text.
  settings.serialVerLimit = MsecText(ToMsec(platform::clock().Now()));
  WriteSetting("Set", "VerCheck", EncodeSb64(d.verCheck, SPARREL_DIRECTORY_SHIFT));
  WriteSetting("Set", "SPIP", EncodeSb64(d.spip, SPARREL_DIRECTORY_SHIFT));
  WriteSetting("Set", "SPIP1", EncodeSb64(d.spip1, SPARREL_DIRECTORY_SHIFT));
  WriteSetting("Set", "SPIP2", EncodeSb64(d.spip2, SPARREL_DIRECTORY_SHIFT));
  WriteSetting("Set", "SerialVerLimit", settings.serialVerLimit);
  // A second random choice, 0 or 1, selects the service site passed to ReadServiceKeys.
  const int site = std::uniform_int_distribution<int>(0, 1)(s_.random);
  d.ReadServiceKeys(d.verCheck, site == 1);
  Log(" [ListGet]hdpar URL Select " + std::to_string(site));
  Log(" [ListGet]System Ver.K2 Plug-in AntiSpam V11 OK");
  Log(" [ListGet]StartingBenchTime is " + std::to_string(platform::clock().TickCount() - s_.startTick) + "msec");
}

std::optional<int> Download::CheckVersion() {
  auto& http = s_.http;
  // The client's body limit is saved, capped at kMaxVersionPageBytes for the version page and set
  // back right after the request, before its result is checked.
  const auto maxBody = http.MaxBodyBytes();
  http.SetReadTimeout(kVersionPageTimeoutMs);
  http.SetMaxBodyBytes(std::min<std::uint64_t>(maxBody, kMaxVersionPageBytes));
  const std::string reply = http.HttpRequest("Get", s_.service.versionPageUrl, "");
  http.SetMaxBodyBytes(maxBody);
  if (Failed(reply)) {
    s_.flags.serviceUnavailable = true;
    ShowBox(msg::kVerCheckFailed, msg::kVerCheckFailedCaption, platform::Icon::Error);
    Log(" [ListGet]System Ver Unknown is " + Trim(reply));
    return 5;
  }
  const std::string directory =
      DecodeDirectory(VersionPagePayload(std::string_view(reply).substr(2)), SPARREL_DIRECTORY_SHIFT);
  if (const auto refused = RefuseService(ServiceStateOf(directory))) return refused;
  TakeDirectory(directory);
  return std::nullopt;
}

std::optional<int> Download::FetchAfterVersionCheck() {
  // With beginListGet set, nothing is fetched and Run goes on to Build.
  if (s_.settings.beginListGet) return std::nullopt;
  if (Failed(GetDiff())) {
    Log(" [ListGet]Diff Get NG! Unknown Truble!");
    // A failed diff is not an error result: Run still builds from the stored files, and epoch_
    // stays empty.
    return std::nullopt;
  }
  Log(" [ListGet]Diff Get OK");
  s_.http.SetReadTimeout(static_cast<std::uint32_t>(s_.settings.httpTimeOut));
  epoch_ = ReadDiffEpochOf(diff_, s_.store.key);
  // The data file is fetched only for a newer epoch: DiffTime 100 and diff epoch 101 fetch it,
  // equal values do not.
  if (s_.settings.diffTime < *epoch_) {
    Log(" [ListGet]Data Get Start");
    newData_ = true;
    if (Failed(GetData())) {
      Log(" [ListGet]Data Get NG Try it!");
      // One retry; a second failure returns 2 and nothing is saved.
      if (Failed(GetData())) {
        Log(" [ListGet]Data Get NG Unknown Truble!");
        return 2;
      }
    }
  } else if (!platform::FileExists(folder_ + kDataFile)) {
    // A missing data file is fetched even when the epoch is not newer, without a retry.
    Log(" [ListGet]NonData Try it!");
    newData_ = true;
    if (Failed(GetData())) return 2;
  }
  // A data file that could not be saved also returns 2; the old pair stays.
  if (!SaveFiles()) return 2;
  return std::nullopt;
}

void Download::Refresh() {
  s_.http.SetReadTimeout(static_cast<std::uint32_t>(s_.settings.httpTimeOut));
  if (Failed(GetDiff())) {
    Log(" [ListGet]Diff Get NG! Unknown Truble!");
    return;
  }
  Log(" [ListGet]Diff Get OK");
  epoch_ = ReadDiffEpochOf(diff_, s_.store.key);
  // An epoch that is not newer saves only the diff, and Build merges it into the present base
  // list.
  if (s_.settings.diffTime >= *epoch_) {
    diffOnly_ = true;
    // newData_ is false here, so SaveFiles writes only the diff; its result is not checked.
    SaveFiles();
    return;
  }
  newData_ = true;
  // With failed_ set, Run skips Build and the tables stay as they were.
  if (Failed(GetData()) || !SaveFiles()) {
    Log(" [ListGet]Dat Get NG!");
    failed_ = true;
    return;
  }
  Log(" [ListGet]Modified!");
}

void Download::Build() {
  auto& settings = s_.settings;
  const bool firstBuild = !s_.flags.listBuildDone;
  // The start-up build runs before the mail client shows anything; a
  // refresh lets it go on processing its messages meanwhile.
  const DecodePump yield = firstBuild ? DecodePump() : DecodePump([] { platform::PumpMessages(); });
  const auto now = platform::clock().Now();
  if (s_.showLastDownload) s_.showLastDownload(std::string(msg::kLastListDownload) + ShortDateLongTime(now));
  // Stored as the time of the last download in milliseconds.
  settings.time = MsecText(ToMsec(now));
  Log(" [ListGet]Get All OK");
  if (firstBuild || newData_) {
    // Only an epoch actually read is ours now; a failed diff leaves DiffTime.
    if (epoch_) settings.diffTime = *epoch_;
    Log(" [ListGet]ListCreate Start");
    // The base list is rebuilt before MergeDiff, so the diff is merged into the new data.
    BuildBaseList(s_.store, yield);
    Log(" [ListGet]Create OK");
  }
  Log(" [ListGet]ListMerge Start");
  // A refresh whose diff fetch failed sets none of these flags, so the tables stay untouched.
  if (firstBuild || newData_ || diffOnly_) {
    MergeDiff(s_.store, yield);
    Log(" [ListGet]Merge OK");
  }
}

int Download::Run() {
  auto& flags = s_.flags;
  Log(" [ListGet]ListGet Start");
  Log(" [ListGet]ProxySet Start");
  // An unusable service stops every download until the flag is cleared elsewhere.
  if (flags.serviceUnavailable) {
    Log(" [ListGet]Ver Unknown");
    return 0;
  }
  // Drops any open connection before the proxy settings are applied again.
  s_.http.Disconnect();
  if (s_.applyProxySettings) s_.applyProxySettings();
  Log(" [ListGet]Get");
  Log(std::string(" [ListGet]FirstGet:") + WriteTf(!flags.listBuildDone));
  Log(std::string(" [ListGet]VersionCheck:") + WriteTf(flags.versionCheckRequested));
  // The version page is read only on the first build or a requested version check, and only while
  // the list server host is unknown.
  if ((!flags.listBuildDone || flags.versionCheckRequested) && !s_.settings.directory.ListServerHostKnown()) {
    if (const auto refused = CheckVersion()) return *refused;
    if (const auto result = FetchAfterVersionCheck()) {
      // The connection is dropped on early returns too.
      s_.http.Disconnect();
      return *result;
    }
  } else {
    Refresh();
  }
  s_.http.Disconnect();
  // A requested version check or a failed data fetch leaves the tables unbuilt.
  if (!flags.versionCheckRequested && !failed_) Build();
  return 0;
}

}  // namespace

// A fresh Download per call, so its flags and buffers never carry over between runs.
int DownloadBlockList(BlockListService& service) { return Download(service).Run(); }

}  // namespace sparrel
