/*
 * Plays the outside services behind a single Handle entry point, which routes by method and path
 * to SpamCop's login, submission and tracking pages, a header-investigation page and a web-check
 * page, each returned as a small HTML Reply. Login stores a random session id in sessions_ and
 * sends it as a cookie. Submit needs that cookie, files a Report under the next number and later
 * marks it sent, and Tracking reads it back. sessions_, reports_ and nextReport_ are touched only
 * under mutex_, because the server calls Handle from several threads. The parsers here work on the
 * raw body, query and header text passed through.
 */
#include "tools/sparrel-report-server/report_service.hpp"

#include <algorithm>
#include <cctype>
#include <random>

namespace sparrel::reportserver {
namespace {

constexpr const char* kSessionCookie = "sc_session";

// Lowers ASCII letters only. The cast to unsigned char keeps bytes above 127 valid input for
// std::tolower.
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Strips blanks, tabs, CR and LF at both ends; text made only of these gives "".
std::string Trim(const std::string& text) {
  const auto b = text.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  return text.substr(b, text.find_last_not_of(" \t\r\n") - b + 1);
}

// Only `text` is lowered, so `prefix` must already be in lower case for a match.
bool StartsWithNoCase(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && Lower(text.substr(0, prefix.size())) == prefix;
}

// Answers -1 for a byte that is no hex digit; FormDecode uses that to leave a malformed escape as
// it is.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Puts the title and body in unescaped, so callers escape any user text first.
std::string Page(const std::string& title, const std::string& body) {
  return "<html><head><title>" + title + "</title></head><body>\n" + body + "</body></html>\n";
}

Reply HtmlReply(int status, const std::string& title, const std::string& body) {
  Reply reply;
  reply.status = status;
  reply.body = Page(title, body);
  return reply;
}

// A header's fields with continuation lines unfolded: (lower-case name, value).
std::vector<std::pair<std::string, std::string>> HeaderFields(const std::string& header) {
  std::vector<std::pair<std::string, std::string>> fields;
  std::size_t pos = 0;
  while (pos < header.size()) {
    auto end = header.find('\n', pos);
    if (end == std::string::npos) end = header.size();
    std::string line = header.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) break;  // the header ends at the first empty line
    if ((line[0] == ' ' || line[0] == '\t') && !fields.empty()) {
      auto& value = fields.back().second;
      value += (value.empty() ? "" : " ") + Trim(line);
    } else if (const auto colon = line.find(':'); colon != std::string::npos) {
      fields.emplace_back(Lower(Trim(line.substr(0, colon))), Trim(line.substr(colon + 1)));
    }
  }
  return fields;
}

// Labels of letters, digits and hyphens, at least two, the last not all
// digits (so an address literal is no name).
bool IsDomainName(const std::string& name) {
  if (name.empty() || name.front() == '.' || name.back() == '.' || name.find("..") != std::string::npos) return false;
  if (name.find('.') == std::string::npos) return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.') return false;
  const std::string last = name.substr(name.rfind('.') + 1);
  return !std::all_of(last.begin(), last.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

std::string DomainToken(const std::string& text) {
  std::size_t n = 0;
  while (n < text.size() &&
         (std::isalnum(static_cast<unsigned char>(text[n])) || text[n] == '-' || text[n] == '.'))
    ++n;
  return Lower(text.substr(0, n));
}

// Makes 32 hex digits, each from the low 4 bits of one draw of a generator seeded once per
// process. The mutex guards the shared generator, which has no locking of its own.
std::string NewSessionId() {
  static std::mutex m;
  static std::mt19937_64 rng{std::random_device{}()};
  std::lock_guard<std::mutex> lock(m);
  static const char* hex = "0123456789abcdef";
  std::string id;
  for (int i = 0; i < 32; ++i) id += hex[rng() & 15];
  return id;
}

// Looks for `name` among the "name=value" pairs of the Cookie headers. Header names match in any
// case, but the cookie name must match exactly. The first hit wins, and no hit gives "".
std::string CookieValue(const Request& request, const std::string& name) {
  for (const auto& [field, text] : request.headers) {
    if (Lower(field) != "cookie") continue;
    std::size_t pos = 0;
    while (pos < text.size()) {
      auto end = text.find(';', pos);
      if (end == std::string::npos) end = text.size();
      const std::string pair = Trim(text.substr(pos, end - pos));
      pos = end + 1;
      const auto eq = pair.find('=');
      if (eq != std::string::npos && pair.substr(0, eq) == name) return pair.substr(eq + 1);
    }
  }
  return "";
}

// Matches header names in any case and answers the first match, or "" when there is none.
std::string HeaderValue(const Request& request, const std::string& name) {
  for (const auto& [n, v] : request.headers)
    if (Lower(n) == Lower(name)) return v;
  return "";
}

// The hidden field action=cookielogin is the one that Login checks. The other hidden fields are
// sent back but never read.
std::string LoginForm() {
  return "<form method=\"post\" action=\"/mcgi\">\n"
         "<input type=\"hidden\" name=\"action\" value=\"cookielogin\">\n"
         "<input type=\"hidden\" name=\"returnurl\" value=\"\">\n"
         "<input type=\"hidden\" name=\"duration\" value=\"+12h\">\n"
         "<p>Username: <input type=\"text\" name=\"username\"></p>\n"
         "<p>Password: <input type=\"password\" name=\"password\"></p>\n"
         "<p><input type=\"submit\" value=\"Log in\"></p>\n"
         "</form>\n";
}

}  // namespace

// Example: "a%41+b" gives "aA b" with plusIsBlank, and "aA+b" without it. An escape lacking two
// hex digits, such as "%4" or "%zz", is kept as written.
std::string FormDecode(const std::string& text, bool plusIsBlank) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+' && plusIsBlank) {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
      out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Splits on '&', and only the first '=' of a pair separates name from value. For "a=1&b&&a=2" this
// gives a="1" (emplace keeps the first) and b="" and skips the empty pair. An empty body gives an
// empty map.
std::map<std::string, std::string> ParseForm(const std::string& body) {
  std::map<std::string, std::string> form;
  std::size_t pos = 0;
  while (pos <= body.size()) {
    auto end = body.find('&', pos);
    if (end == std::string::npos) end = body.size();
    const std::string pair = body.substr(pos, end - pos);
    const auto eq = pair.find('=');
    if (!pair.empty())
      form.emplace(FormDecode(pair.substr(0, eq)), eq == std::string::npos ? "" : FormDecode(pair.substr(eq + 1)));
    pos = end + 1;
  }
  return form;
}

// Finds "boundary=" in any case; since Lower keeps the length, the same offset cuts the original
// text. Examples: boundary="x y" gives x y, "boundary=xyz; charset=utf-8" gives xyz, and an
// unclosed quote or no boundary gives "".
std::string BoundaryOf(const std::string& contentType) {
  const std::string lower = Lower(contentType);
  const auto at = lower.find("boundary=");
  if (at == std::string::npos) return "";
  std::string value = contentType.substr(at + 9);
  if (!value.empty() && value.front() == '"') {
    const auto close = value.find('"', 1);
    return close == std::string::npos ? "" : value.substr(1, close - 1);
  }
  return Trim(value.substr(0, value.find(';')));
}

// Putting CR LF in front of the body lets the first delimiter match the same "\r\n--boundary"
// pattern as the later ones. Each part runs from after its blank line to the next delimiter, keyed
// by its name="..." value ("" when it has none), and the first of duplicate names wins. Any step
// that breaks the form (no closing "--", a header past the next delimiter) gives an empty map,
// which Submit reports as unreadable.
std::map<std::string, std::string> ParseMultipart(const std::string& body, const std::string& boundary) {
  std::map<std::string, std::string> parts;
  if (boundary.empty()) return {};
  const std::string text = "\r\n" + body;
  const std::string delimiter = "\r\n--" + boundary;
  if (text.compare(0, delimiter.size(), delimiter) != 0) return {};
  std::size_t pos = delimiter.size();
  for (;;) {
    if (text.compare(pos, 2, "--") == 0) return parts;  // the closing delimiter
    if (text.compare(pos, 2, "\r\n") != 0) return {};
    const auto headerEnd = text.find("\r\n\r\n", pos);
    const auto next = text.find(delimiter, pos + 2);
    if (headerEnd == std::string::npos || next == std::string::npos || headerEnd > next) return {};
    const std::string headers = text.substr(pos + 2, headerEnd - pos - 2);
    std::string name;
    const std::string lower = Lower(headers);
    if (const auto at = lower.find("name=\""); at != std::string::npos) {
      const auto close = headers.find('"', at + 6);
      if (close != std::string::npos) name = headers.substr(at + 6, close - at - 6);
    }
    parts.emplace(name, text.substr(headerEnd + 4, next - headerEnd - 4));
    pos = next + delimiter.size();
  }
}

// Escapes &, <, > and " so user text can sit in element content and in double-quoted attribute
// values.
std::string HtmlEscape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::vector<AbuseContact> FindAbuseContacts(const std::string& header) {
  std::vector<AbuseContact> found;
  bool fromSeen = false;
  for (const auto& [name, value] : HeaderFields(header)) {
    if (name == "received" && StartsWithNoCase(value, "from ")) {
      const std::string host = DomainToken(Trim(value.substr(5)));
      if (!IsDomainName(host)) continue;
      const bool long_ = std::count(host.begin(), host.end(), '.') >= 2;
      found.push_back({"abuse@" + (long_ ? host.substr(host.find('.') + 1) : host), "Received: " + value});
    } else if (name == "from" && !fromSeen) {
      std::string address = value;
      if (const auto lt = address.find('<'); lt != std::string::npos) address = address.substr(lt + 1);
      const auto at = address.find('@');
      if (at == std::string::npos) continue;
      const std::string domain = DomainToken(address.substr(at + 1));
      if (!IsDomainName(domain)) continue;
      fromSeen = true;
      found.push_back({"abuse@" + domain, "From: " + value});
    }
  }
  return found;
}

// HEAD is served like GET. A GET of /sc without an id answers 400, and every path or method not
// listed answers 404.
Reply ReportService::Handle(const Request& request) {
  const bool get = request.method == "GET" || request.method == "HEAD";
  const bool post = request.method == "POST";
  if (get && request.path == "/") return Home();
  if (get && request.path == "/mcgi") return LoginPage("Log in to report spam.");
  if (post && request.path == "/mcgi") return Login(request);
  if (get && request.path == "/welcome") return Welcome(request);
  if (post && request.path == "/sc") return Submit(request);
  if (get && request.path == "/sc") {
    const auto form = ParseForm(request.query);
    const auto id = form.find("id");
    if (id == form.end()) return HtmlReply(400, "SpamCop", "<p>Give a report number: /sc?id=NUMBER</p>\n");
    return Tracking(id->second);
  }
  if (post && request.path == "/hdpar") return Investigate(request);
  if (get && (request.path == "/webcheck" || request.path.rfind("/webcheck/", 0) == 0)) return WebCheck(request);
  return HtmlReply(404, "Not found", "<p>Not found.</p>\n");
}

Reply ReportService::Home() const {
  return HtmlReply(200, "SpamCop",
                   "<h1>SpamCop</h1>\n<p><a href=\"" + config_.baseUrl + "/mcgi\">Log in</a></p>\n");
}

Reply ReportService::LoginPage(const std::string& note) const {
  return HtmlReply(200, "SpamCop Login", "<h1>SpamCop Login</h1>\n<p>" + note + "</p>\n" + LoginForm());
}

// A wrong action answers 400. Wrong credentials answer the login page with status 200. When no
// SpamCop user is configured, no login succeeds at all.
Reply ReportService::Login(const Request& request) {
  const auto form = ParseForm(request.body);
  auto field = [&](const char* name) {
    const auto it = form.find(name);
    return it == form.end() ? std::string() : it->second;
  };
  if (field("action") != "cookielogin") {
    Reply reply = LoginPage("Unknown action.");
    reply.status = 400;
    return reply;
  }
  const std::string user = field("username");
  if (config_.spamcopUser.empty() || user != config_.spamcopUser || field("password") != config_.spamcopPassword)
    return LoginPage("Login failed: the username or the password is not correct.");
  const std::string session = NewSessionId();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A second login makes a new session; earlier sessions of the same user stay valid.
    sessions_[session] = user;
  }
  Reply reply;
  reply.headers.emplace_back("Set-Cookie", std::string(kSessionCookie) + "=" + session + "; Path=/; HttpOnly");
  // The cookie is set in both cases. With the redirect, the client must send it back to /welcome
  // to be seen as logged in.
  if (config_.loginRedirect) {
    reply.status = 303;
    reply.headers.emplace_back("Location", config_.baseUrl + "/welcome");
    reply.body = Page("SpamCop", "<p><a href=\"" + config_.baseUrl + "/welcome\">Go on</a></p>\n");
    return reply;
  }
  reply.body = WelcomePage(user);
  return reply;
}

// A missing cookie looks up the empty id. Login only ever stores 32-digit ids, so that lookup
// answers no user.
std::string ReportService::SessionUser(const Request& request) {
  const std::string cookie = CookieValue(request, kSessionCookie);
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = sessions_.find(cookie);
  return it == sessions_.end() ? "" : it->second;
}

std::string ReportService::WelcomePage(const std::string& user) const {
  return Page("SpamCop",
              "<p>Welcome, " + HtmlEscape(user) + "!</p>\n"
              "<p>Paste the full source of one spam, header and body, below.</p>\n"
              "<form method=\"post\" action=\"/sc\" enctype=\"multipart/form-data\">\n"
              "<input type=\"hidden\" name=\"action\" value=\"submit\">\n"
              "<input type=\"hidden\" name=\"oldverbose\" value=\"1\">\n"
              "<input type=\"hidden\" name=\"verbose\" value=\"1\">\n"
              "<textarea name=\"spam\"></textarea>\n"
              "<input type=\"submit\" name=\"x1\" value=\"Process Spam\">\n"
              "</form>\n");
}

Reply ReportService::Welcome(const Request& request) {
  const std::string user = SessionUser(request);
  if (user.empty()) return LoginPage("Please log in first.");
  Reply reply;
  reply.body = WelcomePage(user);
  return reply;
}

std::string ReportService::TrackingUrl(std::uint64_t id) const {
  return config_.baseUrl + "/sc?id=" + std::to_string(id);
}

// Both steps post to /sc and are told apart by the Content-Type. A multipart body files a new
// report and answers the tracking link. Any other body is the "sendreport" form, which marks a
// report sent. Both steps need a session and answer 403 without one.
Reply ReportService::Submit(const Request& request) {
  const std::string user = SessionUser(request);
  if (user.empty()) {
    Reply reply = LoginPage("Please log in first.");
    reply.status = 403;
    return reply;
  }
  const std::string type = HeaderValue(request, "Content-Type");
  if (StartsWithNoCase(type, "multipart/form-data")) {
    const auto parts = ParseMultipart(request.body, BoundaryOf(type));
    if (parts.empty()) return HtmlReply(400, "SpamCop - Error", "<p>The form data could not be read.</p>\n");
    const auto action = parts.find("action");
    const auto spam = parts.find("spam");
    if (action == parts.end() || action->second != "submit")
      return HtmlReply(400, "SpamCop - Error", "<p>Unknown action.</p>\n");
    if (spam == parts.end() || Trim(spam->second).empty())
      return HtmlReply(400, "SpamCop - Error", "<p>No spam was given.</p>\n");
    std::uint64_t id = 0;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // The number is taken and the report stored under one lock, so concurrent submissions never
      // share an id.
      id = nextReport_++;
      reports_[id] = Report{user, spam->second, false};
    }
    const std::string url = TrackingUrl(id);
    // OtherCase changes only the case of the words around the link; NoLink shows the URL as plain
    // text without an anchor.
    const std::string intro =
        config_.result == ResultMode::OtherCase ? "Here is your tracking URL" : "Here is your TRACKING URL";
    const std::string link = config_.result == ResultMode::NoLink ? url : "<a href=\"" + url + "\">" + url + "</a>";
    Reply reply;
    reply.body = Page("SpamCop - Report spam",
                      "<p>Parsing input: " + std::to_string(spam->second.size()) + " bytes</p>\n"
                      "<p>" + intro + " - it may be saved for future reference:<br>\n" + link + "</p>\n"
                      "<p>Please make sure this email IS spam, then send the report.</p>\n"
                      "<form method=\"post\" action=\"/sc\">\n"
                      "<input type=\"hidden\" name=\"action\" value=\"sendreport\">\n"
                      "<input type=\"hidden\" name=\"reports\" value=\"" + std::to_string(id) + "\">\n"
                      "<input type=\"submit\" value=\"Send Spam Report(s) Now\">\n"
                      "</form>\n");
    return reply;
  }
  const auto form = ParseForm(request.body);
  const auto action = form.find("action");
  if (action == form.end() || action->second != "sendreport")
    return HtmlReply(400, "SpamCop - Error", "<p>Unknown action.</p>\n");
  const auto reports = form.find("reports");
  std::lock_guard<std::mutex> lock(mutex_);
  std::uint64_t id = 0;
  // A missing or non-numeric report number is looked up as 0, and a report filed by another user
  // answers 404 as if it did not exist.
  try {
    id = reports == form.end() ? 0 : std::stoull(reports->second);
  } catch (const std::exception&) {
    id = 0;
  }
  const auto it = reports_.find(id);
  if (it == reports_.end() || it->second.user != user)
    return HtmlReply(404, "SpamCop - Error", "<p>No such report.</p>\n");
  it->second.sent = true;
  return HtmlReply(200, "SpamCop - Report sent",
                   "<p>Spam report " + std::to_string(id) + " was sent.</p>\n"
                   "<p><a href=\"" + config_.baseUrl + "/welcome\">Report another spam?</a></p>\n");
}

// Needs no session. The whole text must be a number: "12x" and "abc" are both looked up as 0.
Reply ReportService::Tracking(const std::string& idText) const {
  std::uint64_t id = 0;
  try {
    std::size_t used = 0;
    id = std::stoull(idText, &used);
    if (used != idText.size()) id = 0;
  } catch (const std::exception&) {
    id = 0;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = reports_.find(id);
  if (it == reports_.end()) return HtmlReply(404, "SpamCop - Tracking", "<p>No such report.</p>\n");
  return HtmlReply(200, "SpamCop - Tracking",
                   "<p>Tracking report " + std::to_string(id) + ": " +
                       (it->second.sent ? "report sent" : "not yet sent") + "</p>\n"
                       "<p>Reported by " + HtmlEscape(it->second.user) + ", " +
                       std::to_string(it->second.spam.size()) + " bytes</p>\n");
}

// NoHdpar answers 200 with a page that lacks the word "HDPAR", while a normal page ends with it.
// The param field may be empty, but acc may not. In None mode the contact search is skipped and
// the page says that no contact was found.
Reply ReportService::Investigate(const Request& request) const {
  if (config_.investigation == InvestigationMode::NoHdpar)
    return HtmlReply(200, "Service unavailable",
                     "<p>The service is temporarily unavailable. Please try again later.</p>\n");
  const auto form = ParseForm(request.body);
  const auto param = form.find("param");
  const auto acc = form.find("acc");
  if (param == form.end() || acc == form.end() || acc->second.empty())
    return HtmlReply(400, "HDPAR header investigation",
                     "<h1>HDPAR header investigation</h1>\n<p>Give the fields acc and param.</p>\n");
  std::vector<AbuseContact> contacts;
  if (config_.investigation == InvestigationMode::Found) {
    contacts = FindAbuseContacts(param->second);
    for (const auto& address : config_.fixedAbuse) contacts.push_back({address, "fixed answer"});
  }
  std::string lines;
  for (const auto& contact : contacts)
    lines += "<b>" + config_.marker + "</b> " + HtmlEscape(contact.address) +
             (config_.bareContacts ? "" : " (" + HtmlEscape(contact.source) + ")") + "<br>\n";
  if (contacts.empty()) lines = "<p>No abuse contact was found.</p>\n";
  return HtmlReply(200, "HDPAR header investigation",
                   "<h1>HDPAR header investigation</h1>\n<p>Account: " + HtmlEscape(acc->second) + "</p>\n" + lines +
                       "<pre>" + HtmlEscape(param->second) + "</pre>\n<p>HDPAR</p>\n");
}

Reply ReportService::WebCheck(const Request& request) const {
  // The address to check is appended to the service's prefix as it is, so
  // it is everything after "/webcheck/" (or after "/webcheck?url="), "&" and
  // "?" included. The path form takes addresses with a query of their own,
  // which the query form cannot carry.
  std::string address;
  // The raw target is cut here rather than the path, so the query is kept; 10 is the length of
  // "/webcheck/".
  if (request.path.rfind("/webcheck/", 0) == 0) address = request.target.substr(10);
  else if (request.query.rfind("url=", 0) == 0) address = request.query.substr(4);
  if (address.empty())
    return HtmlReply(400, "Web site check", "<p>Give the address to check after /webcheck/.</p>\n");
  return HtmlReply(200, "Web site check",
                   "<h1>Web site check</h1>\n<p>Checked address: " + HtmlEscape(FormDecode(address, false)) +
                       "</p>\n<p>No problem is recorded for this address.</p>\n");
}

}  // namespace sparrel::reportserver
