// Folder.idx: the index of one mail folder. The first line names the format
// and holds no 0x01; every further line describes one mail with fields
// separated by 0x01 (the plug-in relies on fields 3 and 4). CR LF line ends,
// CP932 texts; a field never holds 0x01, CR, LF or TAB (they become blanks).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kestrix {

struct IndexEntry {
  std::string file;       // 0: the mail's file name in the folder ("00000001.eml")
  int status = 0;         // 1: status bits (KXA_GetStatus / KXA_SetStatus)
  std::string date;       // 2: the Date field as written
  std::string subject;    // 3: Subject, encoded words decoded into CP932
  std::string from;       // 4: From, decoded the same way
  std::string to;         // 5: To, decoded the same way
  std::uint64_t size = 0; // 6: size of the stored mail in bytes
  std::string messageId;  // 7: Message-ID
  std::string stored;     // 8: local time the mail was stored, "yyyy/mm/dd hh:mm:ss"
};

inline constexpr char kIndexSeparator = '\x01';
inline constexpr const char* kIndexFirstLine = "Kestrix-sim Folder.idx 1";

std::vector<IndexEntry> ParseIndex(const std::string& text);
std::string FormatIndex(const std::vector<IndexEntry>& entries);
std::string FormatIndexLine(const IndexEntry& entry);  // with its CR LF
// The entry of a message stored under `file` now.
IndexEntry MakeIndexEntry(const std::string& file, const std::string& message);
std::string NowText();

}  // namespace kestrix
