/*
 * Reads and writes the Folder.idx text. ParseIndex splits the text into CR LF or LF lines, cuts
 * each at 0x01 and fills one IndexEntry per line. FormatIndex writes the format line and then one
 * FormatIndexLine per entry, blanking separator and line-break bytes in the text fields first.
 * MakeIndexEntry builds an entry from a stored message's header, decoding the encoded words of
 * Subject, From and To into CP932 and stamping the entry with NowText.
 */
#include "kestrix-sim/folder_index.hpp"

#include <cstdio>

#include "kestrix-sim/converters.hpp"
#include "kestrix-sim/message.hpp"
#include "platform/clock.hpp"

namespace kestrix {
namespace {

// Blanking 0x01, CR, LF and TAB keeps a text field from adding fields or lines when ParseIndex
// reads the line back; the numeric fields need no cleaning.
std::string CleanField(std::string s) {
  for (auto& c : s)
    if (c == kIndexSeparator || c == '\r' || c == '\n' || c == '\t') c = ' ';
  return s;
}

// Keeps empty fields and yields one field more than there are separators: "a", 0x01, 0x01, "b"
// gives "a", "" and "b".
std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t pos = 0;
  while (true) {
    const auto sep = line.find(kIndexSeparator, pos);
    fields.push_back(line.substr(pos, sep == std::string::npos ? std::string::npos : sep - pos));
    if (sep == std::string::npos) break;
    pos = sep + 1;
  }
  return fields;
}

// Text that is not a number, or is out of range for long long, reads as 0 instead of ending the
// parse.
long long ToNumber(const std::string& s) {
  try {
    return std::stoll(s);
  } catch (...) {
    return 0;
  }
}

}  // namespace

std::vector<IndexEntry> ParseIndex(const std::string& text) {
  std::vector<IndexEntry> entries;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    std::string line = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    pos = end == std::string::npos ? text.size() : end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Lines without a separator, the format line among them, are skipped.
    if (line.find(kIndexSeparator) == std::string::npos) continue;
    auto f = Split(line);
    // Short lines are padded with empty fields so that f[8] exists; fields past the ninth are
    // dropped.
    f.resize(9);
    // An entry without a file name is left out.
    if (f[0].empty()) continue;
    IndexEntry e;
    e.file = f[0];
    e.status = static_cast<int>(ToNumber(f[1]));
    e.date = f[2];
    e.subject = f[3];
    e.from = f[4];
    e.to = f[5];
    e.size = static_cast<std::uint64_t>(ToNumber(f[6]));
    e.messageId = f[7];
    e.stored = f[8];
    entries.push_back(std::move(e));
  }
  return entries;
}

std::string FormatIndexLine(const IndexEntry& e) {
  const char sep = kIndexSeparator;
  return CleanField(e.file) + sep + std::to_string(e.status) + sep + CleanField(e.date) + sep + CleanField(e.subject) +
         sep + CleanField(e.from) + sep + CleanField(e.to) + sep + std::to_string(e.size) + sep +
         CleanField(e.messageId) + sep + CleanField(e.stored) + "\r\n";
}

std::string FormatIndex(const std::vector<IndexEntry>& entries) {
  std::string out = std::string(kIndexFirstLine) + "\r\n";
  for (const auto& e : entries) out += FormatIndexLine(e);
  return out;
}

IndexEntry MakeIndexEntry(const std::string& file, const std::string& message) {
  const std::string header = HeaderOf(message);
  IndexEntry e;
  e.file = file;
  e.date = HeaderField(header, "Date").value_or("");
  e.subject = DecodeMimeHeader(HeaderField(header, "Subject").value_or(""));
  e.from = DecodeMimeHeader(HeaderField(header, "From").value_or(""));
  e.to = DecodeMimeHeader(HeaderField(header, "To").value_or(""));
  e.size = message.size();
  e.messageId = HeaderField(header, "Message-ID").value_or("");
  e.stored = NowText();
  return e;
}

// The system's local time (not a clock a test may have set for the plug-ins).
std::string NowText() {
  const platform::DateTime t = platform::SystemClock().Now();
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d/%02d/%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
  return buf;
}

}  // namespace kestrix
