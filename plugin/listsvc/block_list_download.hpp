// DownloadBlockList: reads the service directory from the version page when
// the list server is not yet known, fetches the diff file and, when its
// epoch is newer than ours (or the data file is missing), the data file,
// then rebuilds the tables.
//
// Both files are fetched into memory first and saved only when all that
// was needed came in: a data file only after it decoded in full, stamped
// before it replaces "Sparrel.dat", and its diff after it. A broken or
// hostile reply leaves the files and the tables as they were, and a kill
// between the saves leaves no diff that would be merged into a data file it
// does not belong to (DataFileEpoch, block_list_build.hpp).
#pragma once
#include <cstdint>
#include <functional>
#include <random>
#include <string>

#include "plugin/core/http_request.hpp"
#include "plugin/core/process_state.hpp"
#include "plugin/core/service_settings.hpp"
#include "plugin/listsvc/block_list_build.hpp"

namespace sparrel {

// Largest version page accepted (a real one holds a few kilobytes).
inline constexpr std::uint64_t kMaxVersionPageBytes = 1 << 20;
// Read time-out of the version page.
inline constexpr std::uint32_t kVersionPageTimeoutMs = 10000;

// What the download works with; the plug-in's top layer fills it in.
struct BlockListService {
  Settings& settings;
  ProcessFlags& flags;
  PluginHttpClient& http;
  const BlockListStore& store;
  const ServiceSettings& service;
  std::mt19937& random;
  std::uint32_t startTick = 0;  // for the elapsed start-up time in the log
  // ApplyProxySettings: reads [Proxy] again and applies it to `http`; may
  // raise ConversionError for a port that is not a number.
  std::function<void()> applyProxySettings;
  // The settings dialog's "最終IPBL取得時刻:" line and its scrolling news line.
  std::function<void(const std::string&)> showLastDownload, showTeamMessage;
  // Opens the page with the newest version of the plug-in.
  std::function<void()> openDownloadPage;
};

// 0 done (also when nothing changed or the diff failed), 2 the data file was
// not fetched, 5 the service is unusable (ended, maintenance, this version
// unsupported). Returns 0 at once when the service is already unusable.
int DownloadBlockList(BlockListService& service);

}  // namespace sparrel
