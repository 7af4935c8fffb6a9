// The list server's side of the block-list files: the address list as a
// text file (one dotted IPv4 address a line), and the scrambled data and diff
// files built from it in the format the plug-in decodes
// (plugin/listsvc/block_list_codec.hpp).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "plugin/listsvc/block_list_codec.hpp"

namespace sparrel::listserver {

// A dotted IPv4 address, strictly: four decimal numbers 0-255.
std::optional<std::uint32_t> ParseAddress(std::string_view text);
std::string DottedAddress(std::uint32_t address);

struct AddressList {
  std::vector<std::uint32_t> addresses;  // in file order, duplicates kept
  std::vector<std::string> rejected;     // lines that are not an address
};
// Blank lines and lines starting with '#' are skipped; 0.0.0.0 is rejected
// (the diff uses it as a placeholder).
AddressList ParseAddressList(std::string_view text);

// The reverse of the plug-in's unscrambling.
void Scramble(std::string& bytes, const ScrambleKey& key);
std::string Bzip2(std::string_view data);

// The data file of `addresses` (written sorted, duplicates kept).
std::string BuildDataFile(std::vector<std::uint32_t> addresses, const ScrambleKey& key);

// The diff file that turns the list `base` (the last data file's) into
// `current`: what `current` holds more often than `base` is added, what it
// holds less often is removed. Additions go out in ascending order; since a
// 0 word ends them, two equal additions in a row are kept apart by the
// placeholder 0.0.0.0, which the removals then take out again (a diff always
// has at least one addition, so an empty one adds and removes the
// placeholder). Without removals the ending 0 word is left out.
std::string BuildDiffFile(std::uint32_t epoch, const std::vector<std::uint32_t>& base,
                          const std::vector<std::uint32_t>& current, const ScrambleKey& key);

}  // namespace sparrel::listserver
