// StopWordList: the sorted, case-insensitive list of the "STO"
// resource words; a second copy of a word is ignored.
#pragma once
#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sparrel {

class StopWordList {
 public:
  StopWordList() = default;
  StopWordList(const StopWordList&) = delete;  // the lookup set views the words
  StopWordList& operator=(const StopWordList&) = delete;

  // Loads one word per line (CR LF, LF or CR); blank lines are skipped.
  void LoadFromText(std::string_view text);
  void Clear() {
    slots_.clear();
    words_.clear();
    quick_.reset();
  }
  // Case-insensitive (ASCII) lookup.
  bool Contains(std::string_view word) const;
  std::size_t Count() const { return words_.size(); }
  const std::vector<std::string>& Words() const { return words_; }  // lower-cased, sorted

 private:
  std::vector<std::string> words_;
  // The lookup table: open addressing over FNV-1a of the lower-cased word,
  // slots hold index + 1 into words_ (0 = empty); a power of two, under half full.
  std::vector<std::uint16_t> slots_;
  std::size_t shortest_ = 0, longest_ = 0;  // word lengths: many tokens are rejected by them
  // Every word's QuickPlace (its length, first two and last bytes): most
  // tokens are rejected there before any hashing.
  std::bitset<65536> quick_;
};

}  // namespace sparrel
