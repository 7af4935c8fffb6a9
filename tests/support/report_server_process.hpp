// A real sparrel-report-server for one test: started on 127.0.0.1 with a
// free port and a record file in a fresh folder, stopped at the end of the
// test. Records() reads back every request the server received, byte for byte.
#pragma once
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/server_process.hpp"
#include "tests/support/temp_dir.hpp"

namespace sparrel::test {

struct RecordedRequest {
  std::string method;
  std::string target;   // path and query as sent
  std::string headers;  // "Name: value\r\n" lines, in name order
  std::string body;
  // The value of a header (the name compared without regard to case), "" when absent.
  std::string Header(const std::string& name) const {
    std::size_t pos = 0;
    while (pos < headers.size()) {
      const auto end = headers.find("\r\n", pos);
      const std::string line = headers.substr(pos, end - pos);
      pos = end == std::string::npos ? headers.size() : end + 2;
      const auto colon = line.find(": ");
      if (colon != std::string::npos && colon == name.size() &&
          std::equal(name.begin(), name.end(), line.begin(),
                     [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) ==
                                                 std::tolower(static_cast<unsigned char>(b)); }))
        return line.substr(colon + 2);
    }
    return "";
  }
};

// The record format: per request "request METHOD T H B\n", then T bytes of
// target, H bytes of header lines, B bytes of body and "\n".
inline std::vector<RecordedRequest> ParseRecord(const std::string& text) {
  std::vector<RecordedRequest> requests;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto eol = text.find('\n', pos);
    if (eol == std::string::npos) throw std::runtime_error("record: unfinished entry line");
    char method[16] = {};
    std::size_t t = 0, h = 0, b = 0;
    if (std::sscanf(text.substr(pos, eol - pos).c_str(), "request %15s %zu %zu %zu", method, &t, &h, &b) != 4)
      throw std::runtime_error("record: bad entry line");
    pos = eol + 1;
    if (pos + t + h + b + 1 > text.size() || text[pos + t + h + b] != '\n')
      throw std::runtime_error("record: entry shorter than its counts");
    requests.push_back({method, text.substr(pos, t), text.substr(pos + t, h), text.substr(pos + t + h, b)});
    pos += t + h + b + 1;
  }
  return requests;
}

class ReportServerProcess {
 public:
  explicit ReportServerProcess(const std::vector<std::string>& options = {}) {
    std::vector<std::string> args{SPARREL_REPORT_SERVER, "--port", "0", "--record", RecordFile()};
    args.insert(args.end(), options.begin(), options.end());
    process_.Start(args);
  }
  ~ReportServerProcess() { process_.Stop(); }
  ReportServerProcess(const ReportServerProcess&) = delete;
  ReportServerProcess& operator=(const ReportServerProcess&) = delete;

  const std::string& BaseUrl() const { return process_.BaseUrl(); }
  std::string Url(const std::string& path) const { return BaseUrl() + path; }
  std::string RecordFile() const { return dir_ / "record.bin"; }
  std::vector<RecordedRequest> Records() const {
    std::ifstream f(RecordFile(), std::ios::binary);
    return ParseRecord(std::string(std::istreambuf_iterator<char>(f), {}));
  }
  // The records of one method and path (the query left out of the comparison).
  std::vector<RecordedRequest> Records(const std::string& method, const std::string& path) const {
    std::vector<RecordedRequest> matching;
    for (auto& r : Records())
      if (r.method == method && r.target.substr(0, r.target.find('?')) == path) matching.push_back(r);
    return matching;
  }

 private:
  TempDir dir_{"sparrel-reportserver"};
  ServerProcess process_;
};

}  // namespace sparrel::test
