/*
 * Turns files into message texts ready to retrieve. ReadMessages takes one file or every visible
 * file of a folder, and ReadFileMessages splits an mbox file with SplitMbox or keeps a whole file
 * as one message. Every text passes through AsRetrieved. The first unreadable file stops the walk,
 * but messages appended before it stay in `out`.
 */
#include "kestrix-sim/mail_import.hpp"

#include "kestrix-sim/message.hpp"
#include "platform/files.hpp"

namespace kestrix {
namespace {

bool IsMbox(const std::string& text) { return text.rfind("From ", 0) == 0; }

// Each "From " line closes the message before it and is itself dropped. IsMbox has already checked
// that the text starts with one, so no text comes before the first message.
std::vector<std::string> SplitMbox(const std::string& text) {
  std::vector<std::string> messages;
  std::string current;
  bool started = false;
  std::size_t pos = 0;
  while (pos < text.size()) {
    auto end = text.find('\n', pos);
    end = end == std::string::npos ? text.size() : end + 1;
    std::string line = text.substr(pos, end - pos);
    pos = end;
    if (line.rfind("From ", 0) == 0) {
      if (started) messages.push_back(current);
      current.clear();
      started = true;
      continue;
    }
    // mboxrd quoting: ">From ", ">>From " ... lose one '>'.
    const auto firstNot = line.find_first_not_of('>');
    // Only lines with at least one '>' before "From " qualify: ">>From x" becomes ">From x".
    if (firstNot != std::string::npos && firstNot > 0 && line.compare(firstNot, 5, "From ") == 0) line.erase(0, 1);
    current += line;
  }
  if (started) messages.push_back(current);
  // The empty line that separates messages belongs to the mbox, not to the message.
  for (auto& m : messages) {
    // One trailing blank line is removed: "a\n\n" becomes "a\n", and "a\r\n\r\n" becomes "a\r\n".
    if (m.size() >= 2 && m.compare(m.size() - 2, 2, "\n\n") == 0) m.pop_back();
    else if (m.size() >= 4 && m.compare(m.size() - 4, 4, "\r\n\r\n") == 0) m.resize(m.size() - 2);
  }
  return messages;
}

bool ReadFileMessages(const std::string& path, std::vector<ImportedMessage>& out, std::string& error) {
  const auto text = platform::ReadFile(path);
  if (!text) {
    error = "cannot read " + path;
    return false;
  }
  if (IsMbox(*text)) {
    int n = 0;
    // Origins count from 1: "box#1", "box#2".
    for (const auto& m : SplitMbox(*text)) out.push_back({path + "#" + std::to_string(++n), AsRetrieved(m)});
  } else {
    out.push_back({path, AsRetrieved(*text)});
  }
  return true;
}

}  // namespace

std::string AsRetrieved(const std::string& raw) {
  std::string text = NormalizeLineEnds(raw);
  for (auto& c : text)
    if (c == '\0') c = ' ';
  return text;
}

bool IsEmptyMessage(const std::string& text) {
  return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

bool StartsWithHeaderField(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] > ' ' && text[i] < 0x7f && text[i] != ':') ++i;
  return i > 0 && i < text.size() && text[i] == ':';
}

bool ReadMessages(const std::string& path, std::vector<ImportedMessage>& out, std::string& error) {
  if (platform::FolderExists(path)) {
    // A separator is appended only when the path lacks one, so file names join directly.
    const std::string base = path.back() == '/' || path.back() == platform::kSeparator ? path : path + platform::kSeparator;
    for (const auto& name : platform::ListFiles(base)) {
      // Names starting with '.' are hidden files and are skipped.
      if (name.empty() || name[0] == '.') continue;
      if (!ReadFileMessages(base + name, out, error)) return false;
    }
    return true;
  }
  return ReadFileMessages(path, out, error);
}

}  // namespace kestrix
