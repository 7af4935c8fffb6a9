// The reporting services the plug-in drives through its web window, played
// on one server for tests and the main job: SpamCop's login, submission,
// result, final and tracking pages, a header-investigation site that names
// abuse contacts, and a web-site check service. Requests come in as plain
// values and answers go out as plain values; main.cpp does the HTTP and the
// recording, so everything here is pure apart from the service's own state
// (sessions and reports), which a mutex guards.
#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace sparrel::reportserver {

enum class InvestigationMode { Found, None, NoHdpar };
enum class ResultMode { Normal, NoLink, OtherCase };

struct ServiceConfig {
  std::string baseUrl;                 // "http://127.0.0.1:PORT", used in the tracking links
  std::string spamcopUser, spamcopPassword;  // the one account; no login succeeds without a user
  bool loginRedirect = false;          // a good login answers 303 to "/welcome" instead of the page
  ResultMode result = ResultMode::Normal;
  InvestigationMode investigation = InvestigationMode::Found;
  std::vector<std::string> fixedAbuse;  // named on every "found" page after the addresses found
  std::string marker = "abusenet";      // the word between <b> and </b> of each contact line
  bool bareContacts = false;            // contact lines end right after the address (no blank, no source)
};

struct Request {
  std::string method;  // "GET", "POST"
  std::string path;    // without the query
  std::string query;   // raw, without "?"
  std::string target;  // raw path and query as sent
  std::multimap<std::string, std::string> headers;  // names as received
  std::string body;
};

struct Reply {
  int status = 200;
  std::string contentType = "text/html; charset=us-ascii";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;  // Set-Cookie, Location
};

// One abuse contact found in a mail header, with the header text it came from.
struct AbuseContact {
  std::string address;
  std::string source;
};

// The contacts a header names, in header order, duplicates kept:
//  - for each "Received:" field (continuation lines unfolded) whose text
//    after "from " starts with a domain name (labels of letters, digits and
//    hyphens, at least two, the last not numeric): "abuse@" + that name
//    without its first label when it has three labels or more
//    ("mx1.example.net" gives "abuse@example.net"), otherwise the whole name;
//  - for the first "From:" field with an address: "abuse@" + the domain
//    after its "@" (the part in angle brackets when there are some).
// Everything is lower-cased.
std::vector<AbuseContact> FindAbuseContacts(const std::string& header);

// application/x-www-form-urlencoded: "a=1&b=x+y" (later duplicates ignored).
std::map<std::string, std::string> ParseForm(const std::string& body);
// "+" is a blank only in form encoding; `plusIsBlank` false keeps it.
std::string FormDecode(const std::string& text, bool plusIsBlank = true);

// The parts of a multipart/form-data body: name -> content, exactly as sent
// (the CR LF before each delimiter belongs to the delimiter). Empty when the
// body does not open with the boundary or is not closed by it.
std::map<std::string, std::string> ParseMultipart(const std::string& body, const std::string& boundary);
// The boundary parameter of a Content-Type value ("" when there is none).
std::string BoundaryOf(const std::string& contentType);

std::string HtmlEscape(const std::string& text);

class ReportService final {
 public:
  explicit ReportService(ServiceConfig config) : config_(std::move(config)) {}
  ReportService(const ReportService&) = delete;
  ReportService& operator=(const ReportService&) = delete;

  Reply Handle(const Request& request);

 private:
  Reply Home() const;
  Reply LoginPage(const std::string& note) const;
  Reply Login(const Request& request);
  Reply Welcome(const Request& request);
  Reply Submit(const Request& request);
  Reply Tracking(const std::string& id) const;
  Reply Investigate(const Request& request) const;
  Reply WebCheck(const Request& request) const;
  std::string SessionUser(const Request& request);
  std::string WelcomePage(const std::string& user) const;
  std::string TrackingUrl(std::uint64_t id) const;

  struct Report {
    std::string user;
    std::string spam;
    bool sent = false;
  };

  const ServiceConfig config_;
  mutable std::mutex mutex_;
  std::map<std::string, std::string> sessions_;  // cookie value -> user
  std::map<std::uint64_t, Report> reports_;
  std::uint64_t nextReport_ = 1000;
};

}  // namespace sparrel::reportserver
