/*
 * Describes this machine from uname, /etc/os-release and /proc, and clocks the CPU by sampling the
 * time-stamp counter where x86 has one. Missing files or lines fall back to "Unknown", zero or the
 * bare uname text.
 */
#include <sys/utsname.h>
#include <time.h>
#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/system_info.hpp"

namespace platform {
namespace {

// The value after "key" and its colon or equals sign in a text file of key lines.
std::string FileValue(const char* path, const std::string& key, char sep) {
  std::ifstream f(path);
  std::string line;
  while (std::getline(f, line)) {
    // Takes the first line that begins with key, so for /proc/cpuinfo it is the first processor's
    // line.
    if (line.rfind(key, 0) != 0) continue;
    auto pos = line.find(sep);
    if (pos == std::string::npos) continue;
    std::string v = line.substr(pos + 1);
    // Strips leading blanks and quotes and trailing quotes and spaces: PRETTY_NAME="Some OS" gives
    // Some OS.
    v.erase(0, v.find_first_not_of(" \t\""));
    while (!v.empty() && (v.back() == '"' || v.back() == ' ')) v.pop_back();
    return v;
  }
  // Empty when the file is missing or holds no such line.
  return {};
}

}  // namespace

std::string OsDescription() {
  utsname u{};
  std::string text = ::uname(&u) == 0 ? std::string(u.sysname) + " " + u.release : "Unknown";
  const std::string pretty = FileValue("/etc/os-release", "PRETTY_NAME", '=');
  return pretty.empty() ? text : text + " (" + pretty + ")";
}

std::string CpuName() {
  std::string name = FileValue("/proc/cpuinfo", "model name", ':');
  return name.empty() ? "Unknown" : name;
}

std::uint64_t CpuClockHz() {
#if defined(__x86_64__) || defined(__i386__)
  // Counts time-stamp ticks over a short busy wait timed by the monotonic clock.
  auto nowNs = [] {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<std::uint64_t>(ts.tv_nsec);
  };
  const std::uint64_t startNs = nowNs();
  const std::uint64_t startTicks = __rdtsc();
  std::uint64_t elapsed = 0;
  // Spins for 20,000,000 ns, that is 20 ms.
  while ((elapsed = nowNs() - startNs) < 20000000ull) {
  }
  const std::uint64_t ticks = __rdtsc() - startTicks;
  // Ticks scaled to one second: 60,000,000 ticks in 20,000,000 ns gives 3,000,000,000 Hz.
  if (elapsed > 0 && ticks > 0) return ticks * 1000000000ull / elapsed;
#endif
  const std::string mhz = FileValue("/proc/cpuinfo", "cpu MHz", ':');
  // The MHz line as a fraction: "2400.000" gives 2,400,000,000 Hz; zero when there is no such
  // line.
  return mhz.empty() ? 0 : static_cast<std::uint64_t>(std::strtod(mhz.c_str(), nullptr) * 1e6);
}

MemoryStatus Memory() {
  auto kb = [](const char* key) {
    // /proc/meminfo counts in kB, times 1024 for bytes; a missing line parses as 0.
    return std::strtoull(FileValue("/proc/meminfo", key, ':').c_str(), nullptr, 10) * 1024ull;
  };
  return MemoryStatus{kb("MemAvailable"), kb("MemTotal")};
}

void DebugOutput(const std::string& text) {
  const char* on = std::getenv("KESTRIX_DEBUG_OUTPUT");
  // Only the exact value "1" turns the output on.
  if (on && std::strcmp(on, "1") == 0) std::fprintf(stderr, "%s\n", text.c_str());
}

}  // namespace platform
