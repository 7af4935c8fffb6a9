/*
 * Turns the list server's scrambled files into address vectors. Unscramble undoes the byte
 * chaining in place, DecodeDeltaWords and DecodeDiff read the plain text word by word through
 * DeltaReader, and MergedList applies a decoded diff to a decoded base list. DiffEpochOf
 * unscrambles only the first word, which gives the same bytes as unscrambling the whole file,
 * because each plain byte depends only on stored bytes up to its own position. CheckDataFile runs
 * a whole data file through Unscramble and Bunzip2 and reports why it is unusable.
 */
#include "plugin/listsvc/block_list_codec.hpp"

#include <algorithm>
#include <stdexcept>

namespace sparrel {
namespace {

// Long loops call the optional DecodePump after every 65,536 bytes or 16,384 words.
constexpr std::size_t kYieldBytes = 1 << 16;
constexpr std::size_t kYieldWords = 1 << 14;

// Reads word number `index`, most significant byte first, so bytes 01 02 03 04 give 0x01020304;
// the caller keeps index below size / 4.
std::uint32_t WordAt(std::string_view bytes, std::size_t index) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + index * 4;
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// Accepts both letter cases; -1 marks a character that is not a hexadecimal digit.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads the 32-bit words of a byte text one after another.
struct DeltaReader {
  std::string_view bytes;
  std::size_t next = 0;
  // A trailing part shorter than a word is dropped: 10 bytes give 2 words.
  std::size_t Count() const { return bytes.size() / 4; }
  bool AtEnd() const { return next >= Count(); }
  // Take does not check AtEnd; every caller checks it first.
  std::uint32_t Take() { return WordAt(bytes, next++); }
};

}  // namespace

ScrambleKey ParseScrambleKey(std::string_view hex) {
  // The length is checked first, so hex[2 * i + 1] stays inside the text for all 16 bytes.
  if (hex.size() != 32) throw std::invalid_argument("a scramble key has 32 hexadecimal digits");
  ScrambleKey key{};
  for (std::size_t i = 0; i < key.size(); ++i) {
    const int high = HexDigit(hex[2 * i]), low = HexDigit(hex[2 * i + 1]);
    if (high < 0 || low < 0) throw std::invalid_argument("a scramble key has 32 hexadecimal digits");
    // For example "a3" gives 10 * 16 + 3 = 163.
    key[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return key;
}

const ScrambleKey& ListScrambleKey() {
  // Parsed on the first call only; a build key that does not parse throws from that call.
  static const ScrambleKey key = ParseScrambleKey(SPARREL_LIST_SCRAMBLE_KEY);
  return key;
}

void Unscramble(std::string& bytes, const ScrambleKey& key, const DecodePump& yield) {
  // Stands for s[-1] = 0 before the first byte.
  unsigned char previous = 0;
  for (std::size_t k = 0; k < bytes.size(); ++k) {
    // The stored byte is read before it is overwritten, because the next position subtracts it.
    const auto stored = static_cast<unsigned char>(bytes[k]);
    // The arithmetic wraps mod 256: stored 0x05, previous 0x10 and key byte 0x01 give 5 - 16 - 1 =
    // -12, which is 244.
    bytes[k] = static_cast<char>(static_cast<unsigned char>(stored - previous - key[k % key.size()]));
    previous = stored;
    // Yields after bytes 65,535, 131,071 and so on.
    if (yield && k % kYieldBytes == kYieldBytes - 1) yield();
  }
}

std::vector<std::uint32_t> DecodeDeltaWords(std::string_view words, const DecodePump& yield) {
  DeltaReader reader{words};
  std::vector<std::uint32_t> addresses;
  addresses.reserve(reader.Count());
  std::uint32_t address = 0;
  while (!reader.AtEnd()) {
    // The first word is an address, every later one a delta to the previous.
    address = addresses.empty() ? reader.Take() : address + reader.Take();
    addresses.push_back(address);
    // `next` counts the words taken, so this yields after every 16,384th word.
    if (yield && reader.next % kYieldWords == 0) yield();
  }
  return addresses;
}

BlockListDiff DecodeDiff(std::string_view plain, const DecodePump& yield) {
  BlockListDiff diff;
  DeltaReader reader{plain};
  // An empty file or one under four bytes leaves epoch 0 and both lists empty.
  if (reader.AtEnd()) return diff;
  diff.epoch = reader.Take();
  if (reader.AtEnd()) return diff;
  std::uint32_t address = reader.Take();
  diff.added.push_back(address);
  while (!reader.AtEnd()) {
    const std::uint32_t delta = reader.Take();
    // A 0 delta ends the additions and is not stored, so an addition cannot repeat the address
    // before it.
    if (delta == 0) {
      diff.endedAdditions = true;
      break;
    }
    address += delta;
    diff.added.push_back(address);
    if (yield && reader.next % kYieldWords == 0) yield();
  }
  // Removals are read only after a 0 word; without one, everything after the epoch counts as
  // additions.
  if (!diff.endedAdditions || reader.AtEnd()) return diff;
  address = reader.Take();
  diff.removed.push_back(address);
  while (!reader.AtEnd()) {
    // Removal deltas have no terminator; a 0 here repeats the previous address, which MergedList
    // then deletes once more.
    address += reader.Take();
    diff.removed.push_back(address);
    if (yield && reader.next % kYieldWords == 0) yield();
  }
  return diff;
}

std::optional<std::uint32_t> DiffEpochOf(std::string_view scrambled, const ScrambleKey& key) {
  // Fewer than four bytes hold no whole epoch.
  if (scrambled.size() < 4) return std::nullopt;
  std::string head(scrambled.substr(0, 4));
  Unscramble(head, key);
  return WordAt(head, 0);
}

std::vector<std::uint32_t> MergedList(const std::vector<std::uint32_t>& base, const BlockListDiff& diff) {
  std::vector<std::uint32_t> master;
  master.reserve(base.size() + diff.added.size());
  master.insert(master.end(), base.begin(), base.end());
  master.insert(master.end(), diff.added.begin(), diff.added.end());
  // Without removals the result is base followed by additions.
  if (diff.removed.empty()) return master;

  // How many first occurrences of each removed address are still to delete.
  std::vector<std::uint32_t> values = diff.removed;
  // Sorting groups equal removals; the loop then packs each distinct value into the front of
  // `values` and its count into `pending`, so {7, 3, 7} gives values {3, 7} and pending {1, 2}.
  std::sort(values.begin(), values.end());
  std::vector<std::uint32_t> pending;
  std::size_t unique = 0;
  for (std::size_t i = 0; i < values.size(); ++unique) {
    std::size_t j = i;
    while (j < values.size() && values[j] == values[i]) ++j;
    values[unique] = values[i];
    pending.push_back(static_cast<std::uint32_t>(j - i));
    i = j;
  }
  values.resize(unique);

  std::size_t kept = 0;
  for (const std::uint32_t address : master) {
    const auto it = std::lower_bound(values.begin(), values.end(), address);
    // Each address is looked up by binary search in the distinct removed values.
    if (it != values.end() && *it == address) {
      auto& left = pending[static_cast<std::size_t>(it - values.begin())];
      // Once a value's count reaches zero, its later occurrences are kept.
      if (left > 0) {
        --left;
        continue;
      }
    }
    // `kept` never passes the current position, so compacting in place never overwrites an address
    // not yet read.
    master[kept++] = address;
  }
  master.resize(kept);
  return master;
}

std::optional<std::string> CheckDataFile(std::string_view scrambled, const ScrambleKey& key,
                                         std::size_t maxListBytes) {
  // Copied because Unscramble works in place and the input is only a view.
  std::string bytes(scrambled);
  Unscramble(bytes, key);
  // Only the status is used; the decompressed bytes are discarded.
  const auto result = Bunzip2(bytes, maxListBytes);
  using Status = Bunzip2Result::Status;
  switch (result.status) {
    case Status::Ok: return std::nullopt;
    case Status::Truncated: return "data file ends early (after " + std::to_string(result.position) + " bytes)";
    case Status::TooLarge: return "data file decompresses to more than " + std::to_string(maxListBytes) + " bytes";
    case Status::DataError: break;
  }
  // DataError, and any status the switch does not name, end here.
  return "data file is damaged (decompression error at " + std::to_string(result.position) + ")";
}

}  // namespace sparrel
