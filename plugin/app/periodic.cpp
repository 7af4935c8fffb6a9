/*
 * Runs the minute tick. After guards for combined mode, start-up, an unusable service, a held
 * block-list lock and a running retrieval, it saves the statistics sheet every twelfth tick, sends
 * cached spam registrations, and refreshes the block list once the list's age passes the
 * configured interval. The counters live in the PeriodicCounters process object. startupInProgress
 * is set for the tick's body and cleared by a scope guard.
 */
#include "plugin/app/periodic.hpp"

#include "platform/services.hpp"
#include "plugin/core/block_list_lock.hpp"
#include "plugin/core/http_request.hpp"
#include "plugin/core/date_time.hpp"
#include "plugin/core/log.hpp"
#include "plugin/core/process_object.hpp"
#include "plugin/core/process_state.hpp"
#include "plugin/core/text.hpp"
#include "plugin/app/list_service.hpp"
#include "plugin/listsvc/registration_request.hpp"
#include "plugin/filter/statistics.hpp"
#include "plugin/host/kestrix_api.hpp"
#include "sparrel/messages.hpp"

namespace sparrel {
namespace {

// Sends one batch of the cached registrations; the sent addresses leave the
// cache whatever the server answers.
void SendCachedRegistrations() {
  auto& cache = RegistrationCache();
  Log(" [Spam Registration]ORBL Check Start");
  Log(" [Spam Registration]Chache IP is " + std::to_string(cache.Count()));
  State().flags.serverSendBusy = true;
  Api().SetMessageText(std::string(msg::kStatusRegistering));
  auto batch = SplitRegistrationCache(cache.Items());
  // Any exception from building the sender or from sending counts as NG, so the status line and
  // the log still report a result.
  std::string result = "NG";
  try {
    RegistrationSender sender = CurrentRegistrationSender();
    result = SendSpamIps(sender, CurrentSettings().directory.spamRegistUrl, batch.send);
  } catch (...) {
    result = "NG";
  }
  Log(" [Spam Registration]Send IP is " + std::to_string(batch.send.size()));
  cache.Assign(std::move(batch.keep));
  Log(" [Spam Registration]Remind IP is " + std::to_string(cache.Count()));
  Log(" [Spam Registration]ORBL Check End :" + result);
  Api().SetMessageText(std::string(ContainsText(result, "NG") ? msg::kStatusRegisterError : msg::kStatusRegistered));
  State().flags.serverSendBusy = false;
}

void SaveSheetOnTwelfthTick() {
  auto& counters = Periodic();
  // Calls with the counter at 0 to 10 only increment it, so the twelfth call, seeing 11, saves and
  // resets to 0.
  if (counters.sheetSaveCounter <= 10) {
    ++counters.sheetSaveCounter;
    return;
  }
  counters.sheetSaveCounter = 0;
  const int year = platform::clock().Now().year;
  const std::string path = ReportFilePath(year);
  // A year other than the start year means the calendar year turned while running, so a new sheet
  // is made at the new year's path.
  if (year == State().startYear) {
    if (!SaveReportSheet(path)) Log(" [EveryMinute]CSV Save Error!");
  } else {
    NewReportSheet(path);
  }
  Log(" [EveryMinute]CSV Save OK");
}

int IntervalMinutes() {
  // gettingTime is an index into kRefreshMinutes, not a count of minutes; a non-numeric or
  // out-of-range index falls back to 100 minutes.
  const auto index = TryInteger(std::to_string(CurrentSettings().gettingTime));
  if (!index) {
    Log(" [EveryMinute]Unknown Error... 100");
    return 100;
  }
  if (*index < 0 || *index >= static_cast<long long>(kRefreshMinutes.size())) {
    Log(" [EveryMinute]Unknown Error2... 100");
    return 100;
  }
  return kRefreshMinutes[static_cast<std::size_t>(*index)];
}

// Returns false when the tick must end at once (the service went away).
bool RefreshBlockList(int interval) {
  auto& s = CurrentSettings();
  auto& state = State();
  // Returning true lets the tick finish normally; the refresh is only skipped while offline, while
  // downloadButtonEnabled is false, or while the lock is held.
  if (!platform::network().Connected() || !state.downloadButtonEnabled || BlockListLockHeld()) return true;
  double last = 0;
  try {
    last = ToFloat(s.time);
  } catch (const ConversionError&) {
  }
  // Both sides are in milliseconds; an unreadable s.time leaves last at 0. With interval 60, more
  // than 3,600,000 ms must have passed.
  if (ToMsec(platform::clock().Now()) - last <= interval * 60000.0) {
    Log(" [EveryMinute]UnderTime");
    return true;
  }
  // With no known list-server host, a first download runs under versionCheckRequested; if it marks
  // the service unusable, the tick stops before the real download.
  if (!state.flags.serviceUnavailable && !s.directory.ListServerHostKnown()) {
    state.flags.versionCheckRequested = true;
    try {
      DownloadBlockList();
    } catch (const std::exception&) {
      Log(" [EveryMinute]ListGet Error!");
    }
    state.flags.versionCheckRequested = false;
    if (state.flags.serviceUnavailable) return false;
  }
  Log(" [EveryMinute]Go ListGet! " + std::to_string(Periodic().sheetSaveCounter));
  // OnEveryMinute re-enables the button only when this function returns true, so a service that
  // went away leaves it disabled.
  state.downloadButtonEnabled = false;
  Api().SetMessageText(std::string(msg::kStatusListGetting));
  try {
    const int result = DownloadBlockList();
    if (result == 0) {
      Periodic().listAgeMinutes = 0;
      Api().SetMessageText(std::string(msg::kStatusListGetOk));
    } else {
      if (result != 2) Log(" [EveryMinute]ListGet Error! Unknown Truble!");
      Api().SetMessageText("");
    }
  } catch (const std::exception&) {
    Log(" [EveryMinute]ListGet Error!");
  }
  return true;
}

}  // namespace

PeriodicCounters& Periodic() { return ProcessObject<PeriodicCounters>::Current(); }

int OnEveryMinute() {
  auto& state = State();
  auto& s = state.settings;
  if (s.combzMode) return Log(" [EveryMinute]CombzMode..."), 0;
  if (state.flags.startupInProgress) return Log(" [EveryMinute]Not Start..."), 0;
  if (state.flags.serviceUnavailable) return 0;
  // The busy count is not reset by a free lock, so the lock is forced free on its second busy
  // tick, whether or not the two are consecutive.
  if (BlockListLockHeld()) {
    Log(" [EveryMinute]Busy...");
    if (++Periodic().lockBusyTicks > 1) {
      Periodic().lockBusyTicks = 0;
      try {
        BlockLists().lock->Release();
      } catch (...) {
        Log(" [EveryMinute]UnLockNG...");
      }
    }
    return 0;
  }
  if (state.flags.retrievalInProgress) return 1;

  state.flags.startupInProgress = true;
  struct EndOfTick {
    ~EndOfTick() { State().flags.startupInProgress = false; }
  } endOfTick;
  SaveSheetOnTwelfthTick();
  // Not while another request waits for its reply (a download started from the
  // settings dialog): the send would fail at once and the batch leave the cache.
  if (s.sipCache && !RegistrationCache().Empty() && !state.flags.serverSendBusy && !HttpClient().RequestRunning())
    SendCachedRegistrations();
  const int interval = IntervalMinutes();
  // listAgeMinutes is reset to 0 by a successful download. With interval 60, the tick seeing age
  // 60 raises it to 61, and the refresh is tried on the next tick and on each one after until a
  // download succeeds.
  if (interval >= static_cast<int>(Periodic().listAgeMinutes)) {
    ++Periodic().listAgeMinutes;
    Log(" [EveryMinute]UnderTime..." + std::to_string(Periodic().listAgeMinutes));
    return 0;
  }
  const bool refreshing = s.wakeOn == "On" && s.noFilter != "True";
  if (refreshing && !RefreshBlockList(interval)) return 0;
  if (refreshing) state.downloadButtonEnabled = true;
  return 0;
}

}  // namespace sparrel
