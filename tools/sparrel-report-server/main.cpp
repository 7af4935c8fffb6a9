// sparrel-report-server: the outside services of abuse reporting, played
// on one port for tests and the main job (report_service.hpp): SpamCop's
// pages, a header-investigation site and a web-site check service. Every
// request it receives can be appended, byte for byte, to a record file.
#include <httplib.h>

#include <cctype>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

#include "platform/files.hpp"
#include "platform/program_arguments.hpp"
#include "platform/stop_request.hpp"
#include "tools/common/server_main.hpp"
#include "tools/sparrel-report-server/report_service.hpp"

namespace {

using sparrel::reportserver::InvestigationMode;
using sparrel::reportserver::ReportService;
using sparrel::reportserver::ResultMode;
using sparrel::reportserver::ServiceConfig;
using sparrel::tools::NumberOption;

constexpr const char* kUsage = R"(usage: sparrel-report-server [options]

  --port N                  port on 127.0.0.1 (default 8081; 0 picks a free port)
  --public-url URL          address in links and redirects (default http://127.0.0.1:PORT)
  --spamcop-user NAME       the SpamCop account's user name (no login succeeds without one)
  --spamcop-password TEXT   its password
  --login-redirect          a good login answers "303 See Other" to /welcome
                            (default: the welcome page itself)
  --spamcop-result MODE     normal, nolink (no tracking link) or othercase
                            ("Here is your tracking URL")
  --investigation-mode MODE found (default), none (no contact named) or
                            nohdpar (a page without "HDPAR")
  --abuse ADDRESS           also name ADDRESS on every "found" page (repeatable)
  --marker WORD             the word between <b> and </b> of contact lines
                            (default abusenet)
  --bare-contacts           end contact lines right after the address
                            ("<b>abusenet</b> ADDRESS<br>", no blank after it)
  --record FILE             append every request received to FILE
  --max-body BYTES          largest request body (default 10485760)
  --idle-timeout SECONDS    how long a connection may stay silent (default 3)

Pages: GET / (home), GET|POST /mcgi (login), GET /welcome, POST /sc
(multipart submission or the "sendreport" form), GET /sc?id=N (tracking),
POST /hdpar (fields acc and param), GET /webcheck/ADDRESS (or
/webcheck?url=ADDRESS, for addresses without a query of their own).

Record: per request a line "request METHOD T H B" (decimal byte counts),
then the T bytes of the target (path and query), the H bytes of the header
lines ("Name: value" CR LF each, in name order), the B bytes of the body,
and one LF.
)";

// Command-line settings. The service's own config sits beside the settings that only main uses:
// port, record file, body limit and idle timeout.
struct Options {
  ServiceConfig config;
  int port = 8081;
  std::string record;
  std::size_t maxBody = 10 * 1024 * 1024;
  int idleSeconds = 3;
};

// Walks argv once and fills `o`. It answers false for --help and throws std::invalid_argument for
// an unknown option, a missing value or an unknown mode word. Numbers go through NumberOption with
// the ranges given below.
bool ParseOptions(int argc, char** argv, Options& o) {
  auto& c = o.config;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the next argument as the option's value and moves i past it. A value-taking option in
    // the last place throws.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw std::invalid_argument(arg + " needs a value");
      return argv[++i];
    };
    if (arg == "--port") o.port = static_cast<int>(NumberOption(arg, value(), 0, 65535));
    else if (arg == "--public-url") c.baseUrl = value();
    else if (arg == "--spamcop-user") c.spamcopUser = value();
    else if (arg == "--spamcop-password") c.spamcopPassword = value();
    else if (arg == "--login-redirect") c.loginRedirect = true;
    else if (arg == "--abuse") c.fixedAbuse.push_back(value());
    else if (arg == "--marker") c.marker = value();
    else if (arg == "--bare-contacts") c.bareContacts = true;
    else if (arg == "--record") o.record = value();
    else if (arg == "--max-body") o.maxBody = static_cast<std::size_t>(NumberOption(arg, value(), 1, 1L << 30));
    else if (arg == "--idle-timeout") o.idleSeconds = static_cast<int>(NumberOption(arg, value(), 1, 3600));
    else if (arg == "--spamcop-result") {
      // Each mode word maps to one ResultMode, and anything else is a usage error.
      const std::string mode = value();
      if (mode == "normal") c.result = ResultMode::Normal;
      else if (mode == "nolink") c.result = ResultMode::NoLink;
      else if (mode == "othercase") c.result = ResultMode::OtherCase;
      else throw std::invalid_argument("--spamcop-result is normal, nolink or othercase");
    } else if (arg == "--investigation-mode") {
      const std::string mode = value();
      if (mode == "found") c.investigation = InvestigationMode::Found;
      else if (mode == "none") c.investigation = InvestigationMode::None;
      else if (mode == "nohdpar") c.investigation = InvestigationMode::NoHdpar;
      else throw std::invalid_argument("--investigation-mode is found, none or nohdpar");
    } else if (arg == "--help" || arg == "-h") {
      return false;
    } else {
      throw std::invalid_argument("unknown option " + arg);
    }
  }
  return true;
}

// httplib names these values of the connection as if they were headers.
bool IsConnectionValue(const std::string& name) {
  // These names appear in httplib's header map but were never sent by the client, so they are left
  // out of the record and of the service's headers.
  return name == "REMOTE_ADDR" || name == "REMOTE_PORT" || name == "LOCAL_ADDR" || name == "LOCAL_PORT";
}

// httplib takes a multipart body apart before a handler sees it; the record
// and the service need the bytes as sent, so the header that would make it
// do so is held under another name until the handler runs.
constexpr const char* kHeldContentType = "X-Sparrel-Report-Server-Held-Content-Type";

// Appends one entry per request to the record file; an empty path turns recording off. The mutex
// keeps entries from concurrent pool threads whole and in one piece each. A failed write is
// reported on stderr, and the request is still served.
class Recorder {
 public:
  explicit Recorder(std::string path) : path_(std::move(path)) {}
  bool Enabled() const { return !path_.empty(); }
  void Append(const std::string& method, const std::string& target, const std::string& headers,
              const std::string& body) {
    // Example: a POST to /hdpar with the one header "Host: x" CR LF and the body "acc=a" gives the
    // entry "request POST 6 9 5", LF, then "/hdparHost: x" CR LF "acc=a" and LF. The counts let a
    // reader split the fields even when they hold LFs.
    const std::string entry = "request " + method + " " + std::to_string(target.size()) + " " +
                              std::to_string(headers.size()) + " " + std::to_string(body.size()) + "\n" + target +
                              headers + body + "\n";
    std::lock_guard<std::mutex> lock(mutex_);
    if (!platform::AppendFile(path_, entry)) std::cerr << "sparrel-report-server: cannot write " << path_ << "\n";
  }

 private:
  std::string path_;
  std::mutex mutex_;
};

// Wires one catch-all handler for GET and POST that copies httplib's request into the service's
// own Request, records it and sends back the service's Reply.
void Serve(httplib::Server& server, ReportService& service, Recorder& recorder) {
  // Runs before routing and before httplib would split a multipart body. Renaming Content-Type
  // keeps the body whole for the handler.
  server.set_pre_routing_handler([](const httplib::Request& req, httplib::Response&) {
    const std::string type = req.get_header_value("Content-Type");
    // rfind with position 0 is a prefix test: it matches "multipart/form-data" followed by its
    // parameters.
    if (type.rfind("multipart/form-data", 0) == 0) {
      // The request object is the server's own, handed over as const only.
      auto& headers = const_cast<httplib::Request&>(req).headers;
      headers.erase("Content-Type");
      headers.emplace(kHeldContentType, type);
    }
    // Unhandled lets routing go on to the handlers below.
    return httplib::Server::HandlerResponse::Unhandled;
  });
  const auto handle = [&](const httplib::Request& req, httplib::Response& res) {
    sparrel::reportserver::Request request;
    request.method = req.method;
    request.path = req.path;
    // The query is the raw text after the first '?' of the target, not decoded, so the service
    // parses it itself.
    const auto question = req.target.find('?');
    if (question != std::string::npos) request.query = req.target.substr(question + 1);
    request.target = req.target;
    request.body = req.body;
    std::string headerLines;
    // The held name is turned back into Content-Type for both the service and the record, so
    // neither ever sees the held name.
    for (const auto& [name, value] : req.headers) {
      if (IsConnectionValue(name)) continue;
      const std::string original = name == kHeldContentType ? "Content-Type" : name;
      request.headers.emplace(original, value);
      headerLines += original + ": " + value + "\r\n";
    }
    // The entry is written before the service handles the request, so a request is recorded even
    // when its reply fails.
    if (recorder.Enabled()) recorder.Append(req.method, req.target, headerLines, req.body);
    const auto reply = service.Handle(request);
    res.status = reply.status;
    // The service's status, extra headers (such as Set-Cookie and Location), body and content type
    // are copied over as they are.
    for (const auto& [name, value] : reply.headers) res.set_header(name, value);
    res.set_content(reply.body, reply.contentType.c_str());
  };
  // ".*" matches every path; ReportService::Handle does all of the routing and answers 404 itself.
  server.Get(".*", handle);
  server.Post(".*", handle);
}

}  // namespace

// The server is configured before it binds, the base URL is derived after the bind (so --port 0
// shows the real port), and the service is built only once the URL is final.
int main(int argc, char** argv) {
  platform::InterceptStopRequests();
  Options options;
  platform::ProgramArguments arguments(argc, argv);
  const auto parse = [&] { return ParseOptions(arguments.Count(), arguments.Vector(), options); };
  if (const auto status = sparrel::tools::ParseCommandLine("sparrel-report-server", kUsage, parse)) return *status;
  httplib::Server server;
  // A larger body is refused by httplib before any handler sees it, so it is never recorded.
  server.set_payload_max_length(options.maxBody);
  server.set_keep_alive_timeout(options.idleSeconds);
  server.set_read_timeout(options.idleSeconds, 0);
  server.set_tcp_nodelay(true);
  // Unlike the list server, this one always binds to the loopback address.
  const int port = sparrel::tools::BindPort(server, "sparrel-report-server", "127.0.0.1", options.port);
  if (port <= 0) return 1;
  auto& config = options.config;
  if (config.baseUrl.empty()) config.baseUrl = "http://127.0.0.1:" + std::to_string(port);
  while (!config.baseUrl.empty() && config.baseUrl.back() == '/') config.baseUrl.pop_back();
  ReportService service(config);
  Recorder recorder(options.record);
  Serve(server, service, recorder);

  std::cout << "listening on " << config.baseUrl << "/" << std::endl;
  std::cout << "spamcop: " << config.baseUrl << "/mcgi " << config.baseUrl << "/sc" << std::endl;
  std::cout << "investigation: " << config.baseUrl << "/hdpar" << std::endl;
  std::cout << "web check: " << config.baseUrl << "/webcheck/" << std::endl;

  // On a stop request the watcher ends listen_after_bind, and main then waits for the watcher to
  // finish.
  platform::StopWatcher stopper([&] { server.stop(); });
  server.listen_after_bind();
  stopper.Join();
  return 0;
}
