/*
 * Runs the list server's state. It reads the address list file, turns registration counts that
 * reach a threshold into listed addresses, and builds data and diff files for the full list and
 * for its last smallCount entries. The epoch, the base lists the data files were built from, and
 * the counts are kept as text files in the state folder and read back at construction. One mutex
 * guards the state; SaveCounts, SaveState, PromoteRegistrations and DirectoryText run under a lock
 * their callers hold.
 */
#include "tools/sparrel-list-server/list_service.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "platform/files.hpp"
#include "platform/text_codec.hpp"
#include "plugin/core/value_forms.hpp"

namespace sparrel::listserver {
namespace {

// Requests naming more addresses than this are refused with Too Many IPs.
constexpr std::size_t kMaxAddressesPerRequest = 99;

std::vector<std::string> SplitCommas(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= text.size()) {
    const auto comma = text.find(',', start);
    const auto end = comma == std::string::npos ? text.size() : comma;
    if (end > start) parts.push_back(text.substr(start, end - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return parts;
}

// The addresses of a request, or nothing when one of them is not an address.
std::optional<std::vector<std::uint32_t>> RequestAddresses(const std::string& ips) {
  // An empty request gives an empty list, which the callers refuse themselves.
  std::vector<std::uint32_t> addresses;
  for (const auto& part : SplitCommas(ips)) {
    const auto address = ParseAddress(part);
    if (!address) return std::nullopt;
    addresses.push_back(*address);
  }
  return addresses;
}

std::string HostOf(const std::string& url) {
  std::string host = url;
  if (const auto scheme = host.find("://"); scheme != std::string::npos) host = host.substr(scheme + 3);
  return host.substr(0, host.find('/'));
}

std::string Lines(const std::vector<std::uint32_t>& addresses) {
  std::string text;
  for (const auto a : addresses) text += DottedAddress(a) + "\n";
  return text;
}

// A missing file reads as empty, and lines that are not addresses are dropped silently here.
std::vector<std::uint32_t> ReadAddresses(const std::string& path) {
  return ParseAddressList(platform::ReadFile(path).value_or("")).addresses;
}

// Used on the request parts echoed into the situation page.
std::string HtmlEscape(const std::string& text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '&': out += "&amp;"; break;
      default: out += c;
    }
  }
  return out;
}

}  // namespace

std::optional<Reply> ReplyNamed(std::string_view name) {
  if (name == "normal") return Reply::Normal;
  if (name == "bye") return Reply::Bye;
  if (name == "stop") return Reply::Stop;
  if (name == "unsupported") return Reply::Unsupported;
  return std::nullopt;
}

std::string DirectoryLine(const std::string& key, const std::string& value) { return key + "=" + value + "\r\n"; }

std::string VersionPageOf(const std::string& directory, int shift) {
  return "<html><head><title>Sparrel list service</title></head><body>\r\n<p>Sparrel list service</p>\r\n"
         "<font color=\"#FFFFFF\"> " +
         EncodeSb64(directory, shift) + "</font>\r\n</body></html>\r\n";
}

ListService::ListService(ServiceConfig config) : config_(std::move(config)) {
  // The folder is created before LoadState reads from it and before any later save writes to it.
  platform::CreateFolders(config_.stateDir);
  LoadState();
}

void ListService::LoadState() {
  const std::string dir = config_.stateDir + "/";
  if (const auto epoch = platform::ReadFile(dir + "epoch.txt"))
    epoch_ = static_cast<std::uint32_t>(std::strtoul(epoch->c_str(), nullptr, 10));
  if (epoch_ == 0) return;
  base_ = ReadAddresses(dir + "base.txt");
  smallBase_ = ReadAddresses(dir + "small-base.txt");
  const std::string counts = platform::ReadFile(dir + "counts.txt").value_or("");
  std::size_t start = 0;
  // Each counts line is an address, a space and a number; lines without a space or with a bad
  // address are skipped, and thanks to the min the last line needs no newline.
  while (start < counts.size()) {
    const auto end = std::min(counts.find('\n', start), counts.size());
    const std::string line = counts.substr(start, end - start);
    start = end + 1;
    const auto blank = line.find(' ');
    if (blank == std::string::npos) continue;
    if (const auto address = ParseAddress(line.substr(0, blank)))
      counts_[*address] = std::atoi(line.c_str() + blank + 1);
  }
}

void ListService::FlushCounts() {
  std::lock_guard lock(mutex_);
  if (countsChanged_) SaveCounts();
}

void ListService::SaveCounts() {
  // Called with the mutex held, from FlushCounts and SaveState.
  countsChanged_ = false;
  std::string counts;
  for (const auto& [address, n] : counts_) counts += DottedAddress(address) + " " + std::to_string(n) + "\n";
  platform::WriteFileAtomic(config_.stateDir + "/counts.txt", counts);
}

void ListService::SaveState() {
  const std::string dir = config_.stateDir + "/";
  SaveCounts();
  platform::WriteFileAtomic(dir + "base.txt", Lines(base_));
  platform::WriteFileAtomic(dir + "small-base.txt", Lines(smallBase_));
  // epoch.txt is written after the lists and counts it goes with.
  platform::WriteFileAtomic(dir + "epoch.txt", std::to_string(epoch_) + "\n");
}

std::vector<std::uint32_t> ListService::PromoteRegistrations(AddressList& list) {
  std::vector<std::uint32_t> promoted;
  std::vector<std::uint32_t> sorted = list.addresses;
  std::sort(sorted.begin(), sorted.end());
  // Every count at or above the threshold is removed, listed or not; only addresses missing from
  // the list are promoted. Threshold 3 with counts A:3 and B:1, A unlisted, appends A to the list
  // file and to list.addresses, and keeps B.
  for (auto it = counts_.begin(); it != counts_.end();) {
    if (it->second < config_.threshold) {
      ++it;
      continue;
    }
    if (!std::binary_search(sorted.begin(), sorted.end(), it->first)) promoted.push_back(it->first);
    it = counts_.erase(it);
  }
  if (!promoted.empty()) {
    std::string text = platform::ReadFile(config_.listFile).value_or("");
    // A last line without a newline gets one, so the first promoted address starts its own line.
    if (!text.empty() && text.back() != '\n') text += "\n";
    platform::WriteFileAtomic(config_.listFile, text + Lines(promoted));
    list.addresses.insert(list.addresses.end(), promoted.begin(), promoted.end());
  }
  return promoted;
}

std::string ListService::Rebuild(bool full) {
  std::lock_guard lock(mutex_);
  // Rejected lines are reported to stderr on each rebuild but left in the file.
  AddressList list = ParseAddressList(platform::ReadFile(config_.listFile).value_or(""));
  for (const auto& line : list.rejected) std::fprintf(stderr, "sparrel-list-server: not an address: %s\n", line.c_str());
  const auto promoted = PromoteRegistrations(list);
  const auto& current = list.addresses;
  // The small lists are the last smallCount addresses in file order, promotions included since
  // they were appended; with 5 addresses and smallCount 3, smallStart is 2.
  const std::size_t smallStart = current.size() > config_.smallCount ? current.size() - config_.smallCount : 0;
  const std::vector<std::uint32_t> smallCurrent(current.begin() + static_cast<std::ptrdiff_t>(smallStart), current.end());

  if (full || epoch_ == 0) {
    const auto now = static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count());
    // The epoch always grows, even when the clock is behind the stored epoch or two full builds
    // fall in one second.
    epoch_ = std::max(now, epoch_ + 1);
    base_ = current;
    smallBase_ = smallCurrent;
    files_.data.clear();
  }
  // Without a full build the data files stay those of the stored base and only the diffs follow
  // the list; after a restart the data files are built again from the base read by LoadState.
  if (files_.data.empty()) {
    files_.data = BuildDataFile(base_, config_.key);
    files_.smallData = BuildDataFile(smallBase_, config_.key);
  }
  files_.diff = BuildDiffFile(epoch_, base_, current, config_.key);
  files_.smallDiff = BuildDiffFile(epoch_, smallBase_, smallCurrent, config_.key);
  current_ = current;
  // current_ is kept sorted for the binary search in SituationPage.
  std::sort(current_.begin(), current_.end());
  SaveState();
  return "epoch " + std::to_string(epoch_) + ": " + std::to_string(current.size()) + " addresses (" +
         std::to_string(base_.size()) + " in the data file, " + std::to_string(promoted.size()) +
         " new from registrations)";
}

Site ParseSite(const std::string& option, const std::string& value) {
  const auto equals = value.find('=');
  const std::string name = value.substr(0, equals == std::string::npos ? 0 : equals);
  const std::string url = equals == std::string::npos ? "" : value.substr(equals + 1);
  // A line break would add lines of its own to the directory.
  const bool oneLine = value.find_first_of("\r\n") == std::string::npos;
  if (name.empty() || !oneLine || !(url.starts_with("http://") || url.starts_with("https://")))
    throw std::invalid_argument(option + " takes NAME=URL with an http or https URL, not \"" + value + "\"");
  // Only the name is converted with Utf8ToCp932; the URL is kept as given.
  return {platform::Utf8ToCp932(name), url};
}

std::string ListService::DirectoryText() const {
  const std::string& base = config_.baseUrl;
  const std::string host = HostOf(base);
  std::string text = "K2 Plug-in AntiSpam V11\r\n";
  text += DirectoryLine("TeamMessage", config_.teamMessage);
  // Ten numbered copies, 0 to 9, of the host and list URLs, all pointing at this server.
  for (int n = 0; n < 10; ++n) {
    const std::string digit = std::to_string(n);
    text += DirectoryLine("SpamBLHost" + digit, host);
    text += DirectoryLine("GetList1URL" + digit, base + "/kxlist/Sparrel.dat");
    text += DirectoryLine("GetList2URL" + digit, base + "/kxlist/Sparrel.dif");
  }
  text += DirectoryLine("SpamCheckHost", host);
  text += DirectoryLine("SpamRegistURL", base + "/regist.cgi?IP=");
  text += DirectoryLine("SpamCheckURL", base + "/situation.cgi?IP=");
  // Without a configured web check, this server's own URL lookup is used, named by its host.
  const Site webCheck = config_.webCheck.value_or(Site{host, base + "/situation.cgi?URL="});
  text += DirectoryLine("SuperHost", webCheck.name);
  text += DirectoryLine("SuperURL", webCheck.url);
  const auto& sites = config_.investigationSites;
  const Site own{"Sparrel list server", base + "/situation.cgi?IP="};
  // With no sites this server's own page is used, and a single site fills both entries.
  const Site first = sites.empty() ? own : sites.front();
  const Site second = sites.size() > 1 ? sites[1] : first;
  text += DirectoryLine("hdpar1", first.name);
  text += DirectoryLine("hdparURL1", first.url);
  text += DirectoryLine("hdpar2", second.name);
  text += DirectoryLine("hdparURL2", second.url);
  return text;
}

std::string ListService::VersionPage() const {
  std::lock_guard lock(mutex_);
  // DirectoryText reads config_ under the lock taken here; the other replies are fixed one-line
  // directories.
  switch (config_.reply) {
    case Reply::Bye: return VersionPageOf("K2 Plug-in AntiSpam Bye!\r\n", config_.directoryShift);
    case Reply::Stop: return VersionPageOf("K2 Plug-in AntiSpam Stop!\r\n", config_.directoryShift);
    case Reply::Unsupported: return VersionPageOf("K2 Plug-in AntiSpam V12\r\n", config_.directoryShift);
    case Reply::Normal: break;
  }
  return VersionPageOf(DirectoryText(), config_.directoryShift);
}

ListFiles ListService::Files() const {
  std::lock_guard lock(mutex_);
  return files_;
}

std::uint32_t ListService::Epoch() const {
  std::lock_guard lock(mutex_);
  return epoch_;
}

void ListService::SetReply(Reply reply) {
  std::lock_guard lock(mutex_);
  config_.reply = reply;
}

std::string ListService::Register(const std::string& ips, const std::string& id, const std::string& client) {
  const auto addresses = RequestAddresses(ips);
  // Input is checked before the lock is taken, so malformed requests never touch the shared state.
  if (id.empty() || !addresses || addresses->empty()) return "ERROR: Param Error.";
  if (addresses->size() > kMaxAddressesPerRequest) return "ERROR: Too Many IPs.";
  std::lock_guard lock(mutex_);
  const auto now = std::chrono::steady_clock::now();
  // A refused request does not reset the client's time: with a 60-second interval, tries at 0, 30
  // and 61 seconds are accepted, refused and accepted.
  if (const auto last = lastRegistration_.find(client);
      last != lastRegistration_.end() && now - last->second < config_.minRegistrationInterval)
    return "ERROR: Wait and Retry.";
  lastRegistration_[client] = now;
  for (const auto address : *addresses) ++counts_[address];
  countsChanged_ = true;
  return "OK: Request Accepted.";
}

std::string ListService::CheckRequest(const std::string& ips, const std::string& id, const std::string& subject) {
  const auto addresses = RequestAddresses(ips);
  if (id.empty() || !addresses || addresses->empty()) return "ERROR: Param Error.";
  if (addresses->size() > kMaxAddressesPerRequest) return "ERROR: Too Many IPs.";
  // Changes no state and takes no lock; the request is only written to stdout and flushed at once.
  std::printf("check request from %s for %s: %s\n", id.c_str(), ips.c_str(), subject.c_str());
  std::fflush(stdout);
  return "OK: Request Accepted.";
}

std::string ListService::SituationPage(const std::string& ips) const {
  std::lock_guard lock(mutex_);
  std::string rows;
  // Every part, bad ones included, gets a row; before the first Rebuild current_ is empty, so each
  // address shows as not listed.
  for (const auto& part : SplitCommas(ips)) {
    const auto address = ParseAddress(part);
    std::string state = "not an address";
    if (address) {
      const bool listed = std::binary_search(current_.begin(), current_.end(), *address);
      const auto count = counts_.find(*address);
      state = listed ? "listed" : "not listed";
      state += ", " + std::to_string(count == counts_.end() ? 0 : count->second) + " registration(s) pending";
    }
    rows += "<tr><td>" + HtmlEscape(part) + "</td><td>" + state + "</td></tr>\r\n";
  }
  return "<html><head><title>Sparrel registration state</title></head><body>\r\n<table>\r\n" + rows +
         "</table>\r\n</body></html>\r\n";
}

std::string ListService::CountsText() const {
  std::lock_guard lock(mutex_);
  std::string text;
  // Same line format as counts.txt.
  for (const auto& [address, n] : counts_) text += DottedAddress(address) + " " + std::to_string(n) + "\n";
  return text;
}

}  // namespace sparrel::listserver
