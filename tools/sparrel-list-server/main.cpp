// sparrel-list-server: the list service the plug-in talks to. It serves the
// version page with the service directory for its own address, the block-list
// data and diff files (and their "-small" variants), spam registrations and
// check requests, and the registration-state page; it keeps the block list in
// a plain text file of addresses and builds the scrambled files from it.
#include <httplib.h>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include "platform/files.hpp"
#include "platform/program_arguments.hpp"
#include "platform/stop_request.hpp"
#include "tools/common/server_main.hpp"
#include "tools/sparrel-list-server/connection_pool.hpp"
#include "tools/sparrel-list-server/list_service.hpp"

namespace {

using sparrel::listserver::ListService;
using sparrel::listserver::Reply;
using sparrel::listserver::ReplyNamed;
using sparrel::listserver::ServiceConfig;
using sparrel::tools::NumberOption;

constexpr const char* kUsage = R"(usage: sparrel-list-server --list FILE [options]

  --list FILE          the block list: one IPv4 address a line ('#' comments)
  --state DIR          base lists, epoch and registration counts (default FILE.state)
  --bind ADDRESS       address to listen on (default 127.0.0.1)
  --port N             port (default 8080; 0 picks a free port)
  --public-url URL     address the plug-in reaches us at (default http://BIND:PORT)
  --threshold N        registrations that put an address on the list (default 3)
  --small-count N      addresses of the small list, the last of the file (default 1000)
  --team-message TEXT  news line of the service directory (\n for line breaks)
  --reply MODE         normal, bye, stop or unsupported (the version page's answer)
  --investigation-site NAME=URL
                       an investigation site the version page names (hdpar1,
                       hdparURL1); given twice, the second is hdpar2; given
                       once, it is both (default: this server's situation page)
  --web-check NAME=URL the web-site check service the version page names
                       (SuperHost, SuperURL; default: this server)
  --wait SECONDS       least time between two registrations of one client (default 0)
  --rebuild SECONDS    rebuild the diff this often (default 0: only on request)
  --full               start with a new data file instead of a diff
  --idle-timeout SECONDS  how long a connection may stay silent before and
                       between requests, and between the bytes of one (default 3)

Requests from the loopback address only:
  /admin/rebuild[?full=1]   read the list file again and build new files
  /admin/reply?set=MODE     switch the version page's answer
  /admin/counts             pending registrations, "address count" lines
)";

// Gates the /admin pages: the peer address as httplib reports it must be IPv4 loopback, IPv6
// loopback, or IPv4 loopback in its IPv4-mapped IPv6 form. Any other address, including other
// 127.x addresses, answers 403.
bool FromLoopback(const httplib::Request& req) {
  return req.remote_addr == "127.0.0.1" || req.remote_addr == "::1" || req.remote_addr == "::ffff:127.0.0.1";
}

// Threads kept for connections, and the most that serve at once; further
// connections wait for one of them.
constexpr std::size_t kBaseThreads = 8, kMaxThreads = 512;

// Command-line settings: the service's config plus the listener and timer settings only main uses.
// The defaults here are the ones kUsage prints.
struct Options {
  ServiceConfig config;
  std::string bind = "127.0.0.1";
  int port = 8080;
  int rebuildSeconds = 0;
  int idleSeconds = 3;
  bool full = false;
};

// Walks argv once and fills `o`. It answers false for --help so the caller prints the usage, and
// it throws std::invalid_argument for an unknown option, a missing value or a bad reply mode. The
// std::stoi and std::stoul options throw std::invalid_argument or std::out_of_range on text that
// is no number.
bool ParseOptions(int argc, char** argv, Options& o) {
  auto& c = o.config;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the next argument as this option's value and moves i past it, so the loop never reads
    // a value as an option. An option in the last place, with nothing after it, throws.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) throw std::invalid_argument(arg + " needs a value");
      return argv[++i];
    };
    if (arg == "--list") c.listFile = value();
    else if (arg == "--state") c.stateDir = value();
    else if (arg == "--bind") o.bind = value();
    else if (arg == "--port") o.port = NumberOption(arg, value(), 0, 65535);
    else if (arg == "--public-url") c.baseUrl = value();
    else if (arg == "--threshold") c.threshold = std::stoi(value());
    else if (arg == "--small-count") c.smallCount = std::stoul(value());
    else if (arg == "--team-message") c.teamMessage = value();
    else if (arg == "--wait") c.minRegistrationInterval = std::chrono::seconds(std::stoi(value()));
    else if (arg == "--rebuild") o.rebuildSeconds = std::stoi(value());
    else if (arg == "--idle-timeout") o.idleSeconds = NumberOption(arg, value(), 1, 3600);
    else if (arg == "--full") o.full = true;
    else if (arg == "--investigation-site") {
      // A third site is refused rather than ignored, since the version page names at most two
      // investigation sites (hdpar1 and hdpar2).
      if (c.investigationSites.size() == 2) throw std::invalid_argument("--investigation-site is given at most twice");
      c.investigationSites.push_back(sparrel::listserver::ParseSite(arg, value()));
    } else if (arg == "--web-check") c.webCheck = sparrel::listserver::ParseSite(arg, value());
    else if (arg == "--reply") {
      // ReplyNamed gives no value for an unknown word, and that becomes a usage error here.
      const auto reply = ReplyNamed(value());
      if (!reply) throw std::invalid_argument("--reply is normal, bye, stop or unsupported");
      c.reply = *reply;
    } else if (arg == "--help" || arg == "-h") {
      return false;
    } else {
      throw std::invalid_argument("unknown option " + arg);
    }
  }
  // The list file is the one required option; the existence check below runs after the whole
  // command line is read.
  if (c.listFile.empty()) throw std::invalid_argument("--list FILE is required");
  // A mistyped name would otherwise start a service with an empty list.
  if (!platform::FileExists(c.listFile))
    throw std::invalid_argument("the list file " + c.listFile +
                                (platform::PathAbsent(c.listFile) ? " does not exist" : " is not a file"));
  // The state directory defaults to a sibling of the list, e.g. --list /srv/bl.txt gives
  // /srv/bl.txt.state.
  if (c.stateDir.empty()) c.stateDir = c.listFile + ".state";
  return true;
}

// Registers every URL of the service. The handlers capture `service` by reference, so it must
// outlive the server's listening. They run on pool threads and rely on ListService taking its own
// lock.
void Route(httplib::Server& server, ListService& service) {
  const auto send = [](httplib::Response& res, const std::string& body, const char* type) {
    res.set_content(body, type);
  };
  server.Get("/version.html", [&](const httplib::Request&, httplib::Response& res) {
    send(res, service.VersionPage(), "text/html");
  });
  // Makes one handler per list file. `pick` selects one member of the copy that Files() returns at
  // request time, so a rebuild shows in the very next request. The function-pointer parameter lets
  // the captureless lambdas below convert to it.
  const auto list = [&](std::string (*pick)(const sparrel::listserver::ListFiles&)) {
    // `pick` is captured by value because the parameter of the outer lambda is gone once it
    // returns.
    return [&service, pick](const httplib::Request&, httplib::Response& res) {
      res.set_content(pick(service.Files()), "application/octet-stream");
    };
  };
  server.Get("/kxlist/Sparrel.dat", list([](const auto& f) { return f.data; }));
  server.Get("/kxlist/Sparrel.dif", list([](const auto& f) { return f.diff; }));
  server.Get("/kxlist-small/Sparrel.dat", list([](const auto& f) { return f.smallData; }));
  server.Get("/kxlist-small/Sparrel.dif", list([](const auto& f) { return f.smallDiff; }));
  // Register gets the client's own address for the per-client wait (--wait). The IP parameter and
  // the reply are logged and flushed at once, so the log stays current when stdout is a pipe.
  server.Get("/regist.cgi", [&](const httplib::Request& req, httplib::Response& res) {
    const std::string reply = service.Register(req.get_param_value("IP"), req.get_param_value("ID"), req.remote_addr);
    std::printf("registration %s: %s\n", req.get_param_value("IP").c_str(), reply.c_str());
    std::fflush(stdout);
    send(res, "<html><body>" + reply + "</body></html>\r\n", "text/html");
  });
  server.Get("/checkhole.cgi", [&](const httplib::Request& req, httplib::Response& res) {
    const std::string reply = service.CheckRequest(req.get_param_value("IP"), req.get_param_value("ID"),
                                                   req.get_param_value("Subject"));
    send(res, "<html><body>" + reply + "</body></html>\r\n", "text/html");
  });
  server.Get("/situation.cgi", [&](const httplib::Request& req, httplib::Response& res) {
    send(res, service.SituationPage(req.get_param_value("IP")), "text/html");
  });
  server.Get("/admin/rebuild", [&](const httplib::Request& req, httplib::Response& res) {
    // `return void(...)` sets the status and leaves the handler in one statement, and the 403
    // carries no body.
    if (!FromLoopback(req)) return void(res.status = 403);
    // Only the exact value "1" asks for a full rebuild with a new epoch; any other value, or none,
    // builds a diff.
    const std::string summary = service.Rebuild(req.get_param_value("full") == "1");
    std::printf("%s\n", summary.c_str());
    std::fflush(stdout);
    send(res, summary + "\n", "text/plain");
  });
  server.Get("/admin/reply", [&](const httplib::Request& req, httplib::Response& res) {
    if (!FromLoopback(req)) return void(res.status = 403);
    const auto reply = ReplyNamed(req.get_param_value("set"));
    // An unknown mode answers 400 and leaves the current reply unchanged.
    if (!reply) return void(res.status = 400);
    service.SetReply(*reply);
    send(res, "reply " + req.get_param_value("set") + "\n", "text/plain");
  });
  server.Get("/admin/counts", [&](const httplib::Request& req, httplib::Response& res) {
    if (!FromLoopback(req)) return void(res.status = 403);
    send(res, service.CountsText(), "text/plain");
  });
}

}  // namespace

// Order matters here. Stop requests are intercepted first. The port is bound before the base URL
// is derived, so --port 0 puts the real port into the version page. The files are built before the
// server starts accepting connections.
int main(int argc, char** argv) {
  platform::InterceptStopRequests();
  Options options;
  platform::ProgramArguments arguments(argc, argv);
  const auto parse = [&] { return ParseOptions(arguments.Count(), arguments.Vector(), options); };
  // A value from ParseCommandLine means the program ends with that status; no value means the
  // options are good and it goes on.
  if (const auto status = sparrel::tools::ParseCommandLine("sparrel-list-server", kUsage, parse)) return *status;
  httplib::Server server;
  // A connection that stays silent (before, between or inside requests) is
  // closed after a few seconds, and silent clients never hold the threads
  // that real requests need (connection_pool.hpp).
  server.new_task_queue = [] { return new sparrel::listserver::ConnectionPool(kBaseThreads, kMaxThreads); };
  // The idle limit serves both as the keep-alive wait between requests and as the read timeout
  // inside one.
  server.set_keep_alive_timeout(options.idleSeconds);
  server.set_read_timeout(options.idleSeconds, 0);
  // The header and the body of a reply are two writes; with Nagle's rule the
  // second waits for the client's delayed acknowledgement of the first on a
  // kept-alive connection (some 40 ms a reply).
  server.set_tcp_nodelay(true);
  const int port = sparrel::tools::BindPort(server, "sparrel-list-server", options.bind, options.port);
  // A port of zero or less means binding failed; BindPort's caller only exits.
  if (port <= 0) return 1;
  auto& config = options.config;
  if (config.baseUrl.empty()) config.baseUrl = "http://" + options.bind + ":" + std::to_string(port);
  // The directory shift and the scramble key are fixed when the program is built rather than given
  // as options.
  config.directoryShift = SPARREL_DIRECTORY_SHIFT;
  config.key = sparrel::ListScrambleKey();

  ListService service(config);
  std::cout << service.Rebuild(options.full) << "\n";
  Route(server, service);

  std::cout << "listening on " << config.baseUrl << "/" << std::endl;
  std::cout << "version page: " << config.baseUrl << "/version.html" << std::endl;

  // `stopping` is set by the stop watcher and again after listen returns, so the rebuild thread
  // leaves its loop on either path.
  std::atomic<bool> stopping{false};
  platform::StopWatcher stopper([&] {
    stopping = true;
    server.stop();
  });
  std::thread rebuilder([&] {
    // Ticks every 100 ms. Every tenth tick (once a second) saves the counts. With --rebuild N, a
    // diff is built after N*10 ticks; e.g. --rebuild 60 rebuilds every 600 ticks, about once a
    // minute. The short tick lets the thread see `stopping` within 100 ms.
    for (int waited = 0, tenths = 0; !stopping; std::this_thread::sleep_for(std::chrono::milliseconds(100))) {
      if (++tenths % 10 == 0) service.FlushCounts();
      if (options.rebuildSeconds <= 0 || ++waited < options.rebuildSeconds * 10) continue;
      waited = 0;
      std::cout << service.Rebuild(false) << std::endl;
    }
  });
  server.listen_after_bind();
  stopping = true;
  stopper.Join();
  rebuilder.join();
  // The counts are saved once more after the rebuild thread has ended, so registrations of the
  // last second before stopping are kept.
  service.FlushCounts();
  return 0;
}
