// The parts of ChildProcess that are the same on every system.
#include "platform/child_process.hpp"

namespace platform {

void ChildProcess::SetEnvironment(const std::string& name, const std::string& value) {
  for (auto& [n, v] : environment_)
    if (n == name) {
      v = value;
      return;
    }
  environment_.emplace_back(name, value);
}

void ChildProcess::SetErrorFile(const std::string& path) { errorFile_ = path; }

std::optional<std::string> ChildProcess::ReadLine() {
  for (;;) {
    const auto end = pending_.find('\n');
    if (end != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return line;
    }
    char buffer[4096];
    const std::size_t n = ReadOutput(buffer, sizeof buffer);
    if (n == 0) break;
    pending_.append(buffer, n);
  }
  if (pending_.empty()) return std::nullopt;
  std::string last = std::move(pending_);
  pending_.clear();
  return last;
}

std::string ChildProcess::ReadAllOutput() {
  std::string out = std::move(pending_);
  pending_.clear();
  char buffer[4096];
  while (const std::size_t n = ReadOutput(buffer, sizeof buffer)) out.append(buffer, n);
  return out;
}

std::optional<int> ChildProcess::Wait() {
  for (;;) {
    if (!Running()) return Wait(std::chrono::milliseconds(0));
    if (const auto code = Wait(std::chrono::hours(1))) return code;
  }
}

std::string QuoteCommandLine(const std::vector<std::string>& words, ProgramArguments::Form form) {
  const bool doubleByte = form == ProgramArguments::Form::Platform;
  std::string line;
  for (const auto& word : words) {
    if (!line.empty()) line += ' ';
    if (!word.empty() && word.find_first_of(" \t\n\v\"") == std::string::npos) {
      line += word;
      continue;
    }
    line += '"';
    std::size_t backslashes = 0;
    for (std::size_t i = 0; i < word.size(); ++i) {
      const char c = word[i];
      // A double-byte character of the mail client's code page (CP932) is
      // copied whole: its second byte may be 0x5C, which is no backslash.
      // (A UTF-8 sequence holds no ASCII byte, but its bytes look like lead
      // bytes of CP932.)
      const auto lead = static_cast<unsigned char>(c);
      if (doubleByte && ((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC)) && i + 1 < word.size()) {
        line.append(backslashes, '\\');
        backslashes = 0;
        line += c;
        line += word[++i];
        continue;
      }
      if (c == '\\') {
        ++backslashes;
        continue;
      }
      // Backslashes count only before a double quote: there they are doubled,
      // and one more escapes the quote itself.
      line.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
      backslashes = 0;
      line += c;
    }
    line.append(backslashes * 2, '\\');  // before the closing quote
    line += '"';
  }
  return line;
}

}  // namespace platform
