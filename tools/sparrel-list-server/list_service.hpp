// The state of the list service: the address list and the files built from
// it, the registration counts, and the answers to the plug-in's requests.
// Thread-safe: the HTTP server calls it from its worker threads.
#pragma once
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tools/sparrel-list-server/list_files.hpp"

namespace sparrel::listserver {

// What the version page announces.
enum class Reply { Normal, Bye, Stop, Unsupported };
std::optional<Reply> ReplyNamed(std::string_view name);

// A site the version page announces: its display name and address.
struct Site {
  std::string name, url;
};

struct ServiceConfig {
  std::string listFile;  // the address list, one a line
  std::string stateDir;  // base lists, epoch and counts between runs
  std::string baseUrl;   // "http://host:port" as the plug-in reaches us
  int threshold = 3;     // registrations that put an address on the list
  std::size_t smallCount = 1000;  // addresses of the small list: the last ones of the file
  std::string teamMessage;
  Reply reply = Reply::Normal;
  int directoryShift = 0;
  ScrambleKey key{};
  std::chrono::seconds minRegistrationInterval{0};  // per client address
  // The investigation sites (hdpar1/2; one given serves as both) and the
  // web-check service (SuperHost/SuperURL); empty: this server's own pages.
  std::vector<Site> investigationSites;
  std::optional<Site> webCheck;
};

// "NAME=URL" as the options give a site (the name in UTF-8, sent as CP932);
// throws std::invalid_argument for anything else.
Site ParseSite(const std::string& option, const std::string& value);

// The four list files the service hands out.
struct ListFiles {
  std::string data, diff, smallData, smallDiff;
};

class ListService {
 public:
  explicit ListService(ServiceConfig config);

  // Reads the list file (adding the addresses whose registrations reached
  // the threshold) and builds new files: with `full`, or when there is no
  // earlier data file, a new data file with a new epoch and an empty diff;
  // otherwise a diff against the last data file. Answers a summary line.
  std::string Rebuild(bool full);

  std::string VersionPage() const;
  ListFiles Files() const;
  std::uint32_t Epoch() const;
  void SetReply(Reply reply);

  // The registration endpoint: IP (comma-separated), ID; answers the reply
  // words ("OK: Request Accepted." or "ERROR: ...").
  std::string Register(const std::string& ips, const std::string& id, const std::string& client);
  std::string CheckRequest(const std::string& ips, const std::string& id, const std::string& subject);
  // The situation page of comma-separated addresses (HTML).
  std::string SituationPage(const std::string& ips) const;
  // "address count" lines of the registrations not yet on the list.
  std::string CountsText() const;
  // Saves the registration counts when they changed since the last save.
  // Registrations only count in memory: a crash-safe save of the whole
  // counts file for every request would bound the server to the disk's
  // flush rate (about a hundred registrations a second), so the server
  // saves them once a second, at every rebuild and when it stops.
  void FlushCounts();

 private:
  std::string DirectoryText() const;
  std::vector<std::uint32_t> PromoteRegistrations(AddressList& list);
  void LoadState();
  void SaveState();
  void SaveCounts();

  ServiceConfig config_;
  mutable std::mutex mutex_;
  std::vector<std::uint32_t> base_, smallBase_;
  std::vector<std::uint32_t> current_;  // sorted, for the situation page
  std::uint32_t epoch_ = 0;
  ListFiles files_;
  std::map<std::uint32_t, int> counts_;
  bool countsChanged_ = false;
  std::map<std::string, std::chrono::steady_clock::time_point> lastRegistration_;
};

// "Key=value" directory lines with CR LF, the form the plug-in reads.
std::string DirectoryLine(const std::string& key, const std::string& value);
// The version page around a directory text: its Base64 form shifted down by
// `shift` inside a white FONT element, after one blank.
std::string VersionPageOf(const std::string& directory, int shift);

}  // namespace sparrel::listserver
