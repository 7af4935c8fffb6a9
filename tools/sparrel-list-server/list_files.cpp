/*
 * Turns the list server's address text into the files the plug-in reads. Addresses are parsed
 * strictly from dotted text, sorted, and written as big-endian delta words. The data file is
 * bzip2-compressed before its bytes are scrambled; the diff file is scrambled but not compressed.
 * Scramble chains each byte to the one before, so it runs last, over the final bytes.
 */
#include "tools/sparrel-list-server/list_files.hpp"

#include <bzlib.h>

#include <algorithm>
#include <climits>
#include <stdexcept>

namespace sparrel::listserver {
namespace {

// Big-endian: 0x01020304 becomes the bytes 01 02 03 04.
void PutWord(std::string& out, std::uint32_t word) {
  out += static_cast<char>(word >> 24);
  out += static_cast<char>(word >> 16);
  out += static_cast<char>(word >> 8);
  out += static_cast<char>(word);
}

// The first address as it is, then each one as the delta to the one before.
void PutDeltas(std::string& out, const std::vector<std::uint32_t>& addresses) {
  std::uint32_t previous = 0;
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    // Subtraction wraps modulo 2^32, so 7 after 10 gives 4294967293; sorted input 10, 12, 20 gives
    // 10, 2, 8.
    PutWord(out, i == 0 ? addresses[i] : addresses[i] - previous);
    previous = addresses[i];
  }
}

// Multiset difference of two sorted lists: what `a` holds more often than `b`.
std::vector<std::uint32_t> MoreOften(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
  std::vector<std::uint32_t> out;
  // Both inputs must be sorted; occurrences are counted, so a = 1,1,2 and b = 1 give 1,2.
  std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
  return out;
}

std::string_view TrimLine(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::optional<std::uint32_t> ParseAddress(std::string_view text) {
  std::uint32_t address = 0;
  std::size_t pos = 0;
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (pos >= text.size() || text[pos] != '.') return std::nullopt;
      ++pos;
    }
    const std::size_t start = pos;
    unsigned value = 0;
    // At most three digits a part, so 1234.0.0.1 stops after 123 and fails on the missing dot;
    // leading zeros such as 001 are accepted.
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9' && pos - start < 3)
      value = value * 10 + static_cast<unsigned>(text[pos++] - '0');
    if (pos == start || value > 255) return std::nullopt;
    address = (address << 8) | value;
  }
  // Trailing text, such as a port or a space, makes the whole address invalid.
  if (pos != text.size()) return std::nullopt;
  return address;
}

std::string DottedAddress(std::uint32_t a) {
  return std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 255) + "." + std::to_string((a >> 8) & 255) +
         "." + std::to_string(a & 255);
}

AddressList ParseAddressList(std::string_view text) {
  AddressList list;
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::string_view line = TrimLine(text.substr(0, end));
    // A last line without a newline is still read, and the CR of a CRLF line is trimmed.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.empty() || line.front() == '#') continue;
    const auto address = ParseAddress(line);
    if (address && *address != 0)
      list.addresses.push_back(*address);
    else
      list.rejected.emplace_back(line);
  }
  return list;
}

void Scramble(std::string& bytes, const ScrambleKey& key) {
  unsigned char previous = 0;
  for (std::size_t k = 0; k < bytes.size(); ++k) {
    const auto plain = static_cast<unsigned char>(bytes[k]);
    // Each output byte is the plain byte plus the previous output byte plus the key byte, modulo
    // 256, so changing one byte changes every byte after it; plain 1, 2 with key bytes 3 give 4,
    // then 2 + 4 + 3 = 9.
    previous = static_cast<unsigned char>(plain + previous + key[k % key.size()]);
    bytes[k] = static_cast<char>(previous);
  }
}

std::string Bzip2(std::string_view data) {
  // The limit keeps the size plus one percent plus 600 within unsigned range.
  if (data.size() > UINT_MAX / 2) throw std::length_error("list too large to compress");
  // bzip2's documented bound: 1% more than the input plus 600 bytes.
  unsigned length = static_cast<unsigned>(data.size() + data.size() / 100 + 600);
  std::string out(length, '\0');
  // 100k blocks: a few percent larger than 900k blocks, but the plug-in
  // decompresses them about four times faster (the blocks stay in cache).
  const int code = BZ2_bzBuffToBuffCompress(out.data(), &length, const_cast<char*>(data.data()),
                                            static_cast<unsigned>(data.size()), 1, 0, 0);
  if (code != BZ_OK) throw std::runtime_error("bzip2 compression failed (" + std::to_string(code) + ")");
  // On success the call has set length to the compressed size, which the string is cut to.
  out.resize(length);
  return out;
}

std::string BuildDataFile(std::vector<std::uint32_t> addresses, const ScrambleKey& key) {
  std::sort(addresses.begin(), addresses.end());
  std::string words;
  words.reserve(addresses.size() * 4);
  PutDeltas(words, addresses);
  std::string file = Bzip2(words);
  Scramble(file, key);
  return file;
}

std::string BuildDiffFile(std::uint32_t epoch, const std::vector<std::uint32_t>& base,
                          const std::vector<std::uint32_t>& current, const ScrambleKey& key) {
  std::vector<std::uint32_t> before = base, after = current;
  std::sort(before.begin(), before.end());
  std::sort(after.begin(), after.end());
  const auto added = MoreOften(after, before);
  const auto gone = MoreOften(before, after);

  std::vector<std::uint32_t> additions;
  std::size_t placeholders = 0;
  // Example: added 7, 7 gives additions 7, 0, 7 with one placeholder and removals 0, written as
  // words 7, 4294967289, 7, then 0, then 0.
  for (const std::uint32_t address : added) {
    if (!additions.empty() && additions.back() == address) {
      additions.push_back(0);
      ++placeholders;
    }
    additions.push_back(address);
  }
  // With nothing added the file is the epoch, a 0 addition, the 0 separator and a 0 removal.
  if (additions.empty()) {
    additions.push_back(0);
    ++placeholders;
  }
  std::vector<std::uint32_t> removals(placeholders, 0);
  removals.insert(removals.end(), gone.begin(), gone.end());

  std::string file;
  PutWord(file, epoch);
  PutDeltas(file, additions);
  if (!removals.empty()) {
    PutWord(file, 0);
    PutDeltas(file, removals);
  }
  Scramble(file, key);
  return file;
}

}  // namespace sparrel::listserver
