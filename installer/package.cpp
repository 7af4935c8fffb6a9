/*
 * Reads package descriptions and install records through the same profile reader. Each value is
 * cut to the buffer sizes of the system's profile functions, so both platforms see the same text.
 * The file also derives the description and record file names from the command-line argument and
 * finds a plug-in's main library. RecordText writes a record that ReadDescription reads back: its
 * "DelFiles" keys come out in the order they were written.
 */
#include "installer/package.hpp"

#include <algorithm>

#include "platform/file_names.hpp"

namespace nestwing {
namespace {

bool ContainsNoCase(const std::string& text, const std::string& part) {
  auto lower = [](std::string s) {
    for (auto& c : s)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return s;
  };
  return lower(text).find(lower(part)) != std::string::npos;
}

// The record's mark of an installation that has not put all its files in place.
constexpr const char* kUnfinishedKey = "Unfinished";

std::string Cut(const std::string& value, std::size_t limit) { return value.substr(0, limit); }

// The values of a section's keys, in file order, as far as the key list fits
// the system's buffer (each name and its terminating zero, and a final zero).
std::vector<std::string> SectionValues(const platform::Profile& profile, const std::string& section) {
  std::vector<std::string> values;
  // Counting starts at 1 for the list's final zero. For keys "0" and "1", used goes 1 → 3 → 5.
  // Once the total passes kMaxKeyListBytes, that key and all later ones are dropped.
  std::size_t used = 1;
  for (const auto& key : profile.Keys(section)) {
    used += key.size() + 1;
    if (used > kMaxKeyListBytes) break;
    values.push_back(Cut(profile.Get(section, key, ""), kMaxValueLength));
  }
  return values;
}

}  // namespace

PackageDescription ReadDescription(const platform::Profile& profile, const std::string& language) {
  PackageDescription d;
  d.name = Cut(profile.Get("General", "Name", ""), kMaxNameLength);
  d.readme = Cut(profile.Get("General", "readme" + language, ""), kMaxValueLength);
  // The language-specific readme wins, and the plain "Readme" is used only when it is missing or
  // empty.
  if (d.readme.empty()) d.readme = Cut(profile.Get("General", "Readme", ""), kMaxValueLength);
  d.files = SectionValues(profile, "Files");
  d.deletes = SectionValues(profile, "Delete");
  d.delFiles = SectionValues(profile, "DelFiles");
  // Only the exact value "1" marks a record unfinished.
  d.unfinished = profile.Get("General", kUnfinishedKey, "") == "1";
  const bool listed = std::any_of(d.files.begin(), d.files.end(),
                                  [&](const std::string& f) { return platform::SameNameNoCase(f, d.readme); });
  // The readme is appended unless "Files" already names it (compared without regard to case). This
  // way it is installed and recorded like any listed file.
  if (!d.readme.empty() && !listed) d.files.push_back(d.readme);
  return d;
}

std::string MainFileOf(const std::vector<std::string>& entries) {
  for (const auto& e : entries)
    if (ContainsNoCase(e, platform::kLibraryExtension)) return e;
  return {};
}

std::string PackageFileName(const std::string& argument) {
  const auto start = argument.find_first_not_of(" \t");
  if (start == std::string::npos) return {};
  // Leading blanks are dropped before the cut. Trailing text is kept as given.
  std::string name = Cut(argument.substr(start), kMaxArgumentLength);
  const auto lastPart = name.find_last_of("/\\");
  const auto dot = name.rfind('.');
  // A dot that sits only in a folder part does not count as an extension. "v1.2/pkg" becomes
  // "v1.2/pkg.inf", while "pkg.txt" stays as it is.
  if (dot == std::string::npos || (lastPart != std::string::npos && dot < lastPart)) name += ".inf";
  return name;
}

std::string RecordFileName(const std::string& packageFileName) {
  const auto lastPart = packageFileName.find_last_of("/\\");
  std::string name = lastPart == std::string::npos ? packageFileName : packageFileName.substr(lastPart + 1);
  const auto dot = name.rfind('.');
  // Only the last extension goes: "dir/a.b.inf" gives "a.b.pul".
  if (dot != std::string::npos) name.erase(dot);
  return name + ".pul";
}

std::string RecordText(const std::string& name, const std::string& readme, const std::vector<std::string>& paths,
                       bool unfinished) {
  // Starts from an empty profile so the record holds only the keys set below.
  platform::Profile record = platform::Profile::Parse("");
  record.Set("General", "Name", name);
  record.Set("General", "Readme", readme);
  if (unfinished) record.Set("General", kUnfinishedKey, "1");
  // Keys are the indexes 0, 1, 2, and so on, in path order.
  for (std::size_t i = 0; i < paths.size(); ++i) record.Set("DelFiles", std::to_string(i), paths[i]);
  return record.Text();
}

}  // namespace nestwing
