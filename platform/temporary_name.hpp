// The names of the durable write's temporary files, shared by every
// platform's file service: target name + ".~tmp." + the writer's process id
// + "." + 8 hexadecimal digits. The process id lets the start-up clean-up
// leave alone the temporary of a write another process is still doing.
#pragma once
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include "platform/files.hpp"

namespace platform::temporary_name {

inline constexpr std::string_view kMarker = ".~tmp.";

// The probe tests set with SetWriteProbe (empty when none).
const WriteProbe& Probe();

// The part of a temporary's name before its random suffix.
inline std::string Stem(const std::string& target, long pid) {
  return target + std::string(kMarker) + std::to_string(pid) + ".";
}

inline std::string RandomSuffix() {
  static std::random_device device;
  static std::mt19937_64 random(device());
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08x", static_cast<unsigned>(random() & 0xFFFFFFFFu));
  return buf;
}

inline bool AllOf(std::string_view s, int (*pred)(int)) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [pred](char c) { return pred(static_cast<unsigned char>(c)) != 0; });
}

// A temporary name: the target's name and the writer's pid.
struct Parsed {
  std::string_view target;
  long pid = 0;
};

// Besides today's form this knows the one earlier versions left
// (target + ".tmp" + pid), so that their leftovers go too.
inline std::optional<Parsed> Parse(std::string_view name) {
  if (const auto at = name.rfind(kMarker); at != std::string_view::npos && at > 0) {
    const std::string_view rest = name.substr(at + kMarker.size());
    const auto dot = rest.find('.');
    if (dot == std::string_view::npos || !AllOf(rest.substr(0, dot), ::isdigit) || rest.size() - dot - 1 != 8 ||
        !AllOf(rest.substr(dot + 1), ::isxdigit))
      return std::nullopt;
    return Parsed{name.substr(0, at), std::atol(std::string(rest.substr(0, dot)).c_str())};
  }
  if (const auto at = name.rfind(".tmp"); at != std::string_view::npos && at > 0) {
    const std::string_view digits = name.substr(at + 4);
    if (!AllOf(digits, ::isdigit) || digits.size() > 10) return std::nullopt;
    return Parsed{name.substr(0, at), std::atol(std::string(digits).c_str())};
  }
  return std::nullopt;
}

}  // namespace platform::temporary_name
