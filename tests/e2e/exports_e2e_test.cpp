// The plug-in library exports exactly what the mail client calls: the load
// and unload entries, the KXC_ callbacks and the exported entry points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>

#include "platform/files.hpp"
#include "plugin/host/kxa.h"

namespace sparrel {
namespace {

#if defined(_WIN32)
// The names in a DLL's export directory, read from the file (the PE format:
// the headers, the section that holds the directory, its name table). Empty
// when the file is not a DLL of that form.
std::set<std::string> DynamicSymbols(const std::string& library) {
  const std::string image = platform::ReadFile(library).value_or("");
  const auto u16 = [&](std::size_t at) -> std::uint32_t {
    return at + 2 <= image.size() ? static_cast<unsigned char>(image[at]) | static_cast<unsigned char>(image[at + 1]) << 8
                                  : 0;
  };
  const auto u32 = [&](std::size_t at) -> std::uint32_t { return u16(at) | u16(at + 2) << 16; };
  const std::size_t pe = u32(0x3c);
  if (image.compare(0, 2, "MZ") != 0 || pe + 4 > image.size() || image.compare(pe, 4, std::string("PE\0\0", 4)) != 0)
    return {};
  const std::size_t sections = u16(pe + 6), optional = pe + 24, sectionTable = optional + u16(pe + 20);
  const std::size_t directories = optional + (u16(optional) == 0x20b ? 112 : 96);  // PE32+ or PE32
  // A relative virtual address as an offset in the file.
  const auto offset = [&](std::uint32_t rva) -> std::size_t {
    for (std::size_t i = 0; i < sections; ++i) {
      const std::size_t section = sectionTable + 40 * i;
      const std::uint32_t address = u32(section + 12), size = std::max(u32(section + 8), u32(section + 16));
      if (rva >= address && rva < address + size) return rva - address + u32(section + 20);
    }
    return image.size();
  };
  const std::size_t exports = offset(u32(directories));
  std::set<std::string> names;
  const std::size_t nameTable = offset(u32(exports + 32));
  for (std::uint32_t i = 0; i < u32(exports + 24); ++i) {
    const std::size_t name = offset(u32(nameTable + 4 * i));
    if (name >= image.size()) return {};
    names.insert(image.substr(name, image.find('\0', name) - name));
  }
  return names;
}
const char* const kLibrary = "Sparrel.dll";
#else
std::set<std::string> DynamicSymbols(const std::string& library) {
  std::string out;
  if (FILE* p = ::popen(("nm -D --defined-only '" + library + "' 2>/dev/null").c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  std::set<std::string> names;
  std::istringstream lines(out);
  for (std::string address, type, name; lines >> address >> type >> name;) names.insert(name);
  return names;
}
const char* const kLibrary = "libsparrel.so";
#endif

TEST(Exports, OnlyWhatTheMailClientCalls) {
  std::set<std::string> expected = {
      "CmdSpam", "CmdCheckSend", "CmdCheck", "CmdSendSpamCop", "CmdSendEtc", "CmdAutoLearn",
      "CmdBayesCheck", "CmdSCheck", "CmdWhiteLearn", "CmdSpamLearn", "CmdWhiteListAddMailFrom",
      "KxaDisplayName", "KxaDataFolder", "KxaCurrentMailFolder", "KxaSetHeader", "KxaCommand",
      "KxaISO_2022_JP", "KxaComposeMail"};
#define SPARREL_CALLBACK_NAME(ret, name, args) expected.insert(#name);
  KXC_CALLBACKS(SPARREL_CALLBACK_NAME)  // PlugInLoad, PlugInUnload and the KXC_ callbacks
#undef SPARREL_CALLBACK_NAME
  ASSERT_EQ(expected.size(), 36u);
  EXPECT_EQ(DynamicSymbols(std::string(SPARREL_BIN_DIR) + "/PlugIns/" + kLibrary), expected);
}

}  // namespace
}  // namespace sparrel
