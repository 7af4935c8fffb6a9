// The token store: TD2Words (the list interface) and TD2WordList
// (its implementation), an array of packed 27-byte TWordEntry records that is
// also the file format of "Sparrel.spm" and "Sparrel.cln".
//
// Speed note: Find is defined as a linear scan. The array, its order and the
// file stay exactly as described; beside them TD2WordList keeps a hash index
// (word -> lowest index holding it) updated by every change, so Find returns
// what the scan returns (exact bytes, lowest index, never an empty word) in
// O(1). The index is an open-addressing table of 32-bit entry numbers with
// linear probing and backward-shift deletion, at most ~70% full, which keeps
// memory below 48 bytes per entry (27 for the record, <=4/0.35 for the index).
// A slot's top byte is a tag from its word's hash, so that a probe rarely
// reads an entry that does not hold the word; that leaves 24 bits for the
// entry number, and a list holds at most kMaxListEntries entries (the
// plug-in's stop at kTokenDbFull is far below).
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace sparrel {

inline constexpr std::size_t kWordBytes = 20;   // word field of an entry
inline constexpr std::size_t kEntryBytes = 27;  // record size, memory and disk
inline constexpr std::uint16_t kMaxTokenCount = 65534;
inline constexpr int kTokenDbFull = 1'000'000;  // TokenDbFull
inline constexpr int kMaxListEntries = (1 << 24) - 2;  // what the index can number

#pragma pack(push, 1)
struct TWordEntry {
  std::uint8_t length = 0;       // L, 0 to 20
  char word[kWordBytes] = {};    // first L bytes are the word
  std::uint16_t count = 0;       // little-endian on disk (as in memory here)
  std::int32_t lastLearned = 0;  // MS-DOS date (high 16 bits) and time (low 16 bits)

  std::string_view Word() const { return {word, length}; }
};
#pragma pack(pop)
static_assert(sizeof(TWordEntry) == kEntryBytes, "TWordEntry must be the 27-byte record");

// The list error of the platform's string lists: "リストのインデックスが範囲を超えています (%d)".
class ListIndexError : public std::out_of_range {
 public:
  explicit ListIndexError(int index);
  int index() const { return index_; }

 private:
  int index_;
};

// LoadFromFile of a file whose size is not a multiple of 27: the platform's
// conversion error (the size / 27 text is no integer).
class TokenDbConversionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The MS-DOS file-date form of a local date and time ("last learned").
std::int32_t DosDateTime(int year, int month, int day, int hour, int minute, int second);
std::int32_t DosDateTimeNow();  // platform::clock().Now()

// The list interface (TD2Words). Default behaviours are the described ones
// the base class; TD2WordList overrides them.
class TD2Words {
 public:
  using Event = std::function<void(TD2Words&)>;
  virtual ~TD2Words() = default;

  virtual TWordEntry Get(int index) const = 0;
  virtual int GetCapacity() const { return GetCount(); }
  virtual int GetCount() const = 0;
  virtual void Put(int index, const TWordEntry& entry);  // Delete then Insert
  virtual void SetCapacity(int) {}
  virtual void SetUpdateState(bool) {}
  virtual int Add(std::string_view word, std::uint16_t count, std::int32_t date);  // Insert at GetCount
  virtual void AddStrings(const TD2Words& source);
  virtual void Clear() = 0;
  virtual void Delete(int index) = 0;
  virtual void Insert(int index, std::string_view word, std::int32_t date, std::uint16_t count) = 0;
  virtual void Assign(const TD2Words& source);

  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const { return updateCount_; }

 protected:
  int updateCount_ = 0;
};

class TD2WordList final : public TD2Words {
 public:
  TD2WordList() = default;
  TD2WordList(const TD2WordList&) = delete;
  TD2WordList& operator=(const TD2WordList&) = delete;

  Event OnChanging, OnChange;  // the plug-in assigns none

  TWordEntry Get(int index) const override;
  int GetCapacity() const override { return capacity_; }
  int GetCount() const override { return count_; }
  void Put(int index, const TWordEntry& entry) override;
  void SetCapacity(int capacity) override;
  void SetUpdateState(bool updating) override;
  int Add(std::string_view word, std::uint16_t count, std::int32_t date) override;
  void Clear() override;
  void Delete(int index) override;
  void Insert(int index, std::string_view word, std::int32_t date, std::uint16_t count) override;

  // Exact, case-sensitive; the lowest index holding the word; an empty word
  // (or one longer than 20 bytes, which no entry can hold) is never found.
  bool Find(std::string_view word, int& index) const;
  // The same with the word's Hash, for lookups of one word in both lists and
  // runs of lookups that prefetch ahead (a large list's slots and entries
  // are cache misses: these let several of them be in flight at once).
  static std::uint64_t Hash(std::string_view word);
  bool Find(std::string_view word, std::uint64_t hash, int& index) const;
  void PrefetchSlot(std::uint64_t hash) const;   // the slot where the probe for the hash starts
  void PrefetchEntry(std::uint64_t hash) const;  // the entry that slot names, when its tag matches
  void Update(int index, std::string_view word, std::int32_t date, std::uint16_t count);
  // Writes through a temporary file renamed over the target (never truncates
  // the old file); throws std::runtime_error when it cannot be written.
  void SaveToFile(const std::string& path) const;
  // Clear, then read size/27 entries. Throws TokenDbConversionError (list
  // left empty) for a size that is not a multiple of 27, std::runtime_error
  // when the file cannot be read.
  void LoadFromFile(const std::string& path);
  // The same from a file's contents held in memory; `name` names them in errors.
  void LoadFromBytes(std::string_view bytes, const std::string& name);

  // Bytes held by the record array and the index (for the benchmarks).
  std::size_t MemoryBytes() const;
  const TWordEntry* Data() const { return entries_.get(); }

 protected:
  void Changing();
  void Changed();

 private:
  void Grow();
  // The records of a database file of `size` bytes, which `read` copies into the array.
  void Fill(std::uint64_t size, const std::string& name, const std::function<void(char*)>& read);
  void StoreAt(int index, std::string_view word, std::uint16_t count, std::int32_t date);
  // Index maintenance.
  static constexpr std::uint32_t kNumberMask = (1u << 24) - 1;  // a slot's entry number + 1
  static std::uint32_t TagOf(std::uint64_t hash) { return static_cast<std::uint32_t>(hash >> 56) << 24; }
  static std::uint32_t NumberOf(std::uint32_t slot) { return slot & kNumberMask; }
  std::size_t SlotOf(std::string_view word, std::uint64_t hash) const;  // slot holding the word, or an empty slot
  void IndexReserve(std::size_t entries);
  void IndexAdd(int index);             // entry `index` now holds its word
  void IndexRemove(int index);          // entry `index` stops holding its word
  void IndexShift(int from, int delta);  // entry numbers >= from move by delta
  void IndexErase(std::size_t slot);

  std::unique_ptr<TWordEntry[]> entries_;
  int count_ = 0, capacity_ = 0;
  std::vector<std::uint32_t> slots_;  // tag | entry number + 1; 0 = empty
  std::size_t used_ = 0;
};

}  // namespace sparrel
