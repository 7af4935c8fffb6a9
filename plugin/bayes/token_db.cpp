#include "plugin/bayes/token_db.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "platform/files.hpp"
#include "platform/services.hpp"
#include "sparrel/messages.hpp"

namespace sparrel {
namespace {

std::string IndexErrorText(int index) {
  char buf[128];
  std::snprintf(buf, sizeof buf, std::string(msg::kBayesListIndexError).c_str(), index);
  return buf;
}

}  // namespace

ListIndexError::ListIndexError(int index) : std::out_of_range(IndexErrorText(index)), index_(index) {}

std::int32_t DosDateTime(int year, int month, int day, int hour, int minute, int second) {
  const std::uint32_t date = static_cast<std::uint32_t>((year - 1980) * 512 + month * 32 + day) & 0xFFFFu;
  const std::uint32_t time = static_cast<std::uint32_t>(hour * 2048 + minute * 32 + second / 2) & 0xFFFFu;
  return static_cast<std::int32_t>(date << 16 | time);
}

std::int32_t DosDateTimeNow() {
  const auto n = platform::clock().Now();
  return DosDateTime(n.year, n.month, n.day, n.hour, n.minute, n.second);
}

// ---- TD2Words: the base class's own behaviours -------------------------------------------------

void TD2Words::Put(int index, const TWordEntry& entry) {
  Delete(index);
  Insert(index, entry.Word(), entry.lastLearned, entry.count);
}

int TD2Words::Add(std::string_view word, std::uint16_t count, std::int32_t date) {
  const int index = GetCount();
  Insert(index, word, date, count);
  return index;
}

void TD2Words::AddStrings(const TD2Words& source) {
  BeginUpdate();
  try {
    for (int i = 0; i < source.GetCount(); ++i) {
      const TWordEntry e = source.Get(i);
      Add(e.Word(), e.count, e.lastLearned);
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TD2Words::Assign(const TD2Words& source) {
  if (&source == this) return;
  BeginUpdate();
  try {
    Clear();
    AddStrings(source);
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TD2Words::BeginUpdate() {
  if (updateCount_ == 0) SetUpdateState(true);
  ++updateCount_;
}

void TD2Words::EndUpdate() {
  --updateCount_;
  if (updateCount_ == 0) SetUpdateState(false);
}

// ---- TD2WordList ---------------------------------------------------------------------------------

void TD2WordList::Changing() {
  if (updateCount_ == 0 && OnChanging) OnChanging(*this);
}

void TD2WordList::Changed() {
  if (updateCount_ == 0 && OnChange) OnChange(*this);
}

void TD2WordList::SetUpdateState(bool updating) {
  if (updating)
    Changing();
  else
    Changed();
}

TWordEntry TD2WordList::Get(int index) const {
  if (index < 0 || index >= count_) throw ListIndexError(index);
  return entries_[index];
}

void TD2WordList::Put(int index, const TWordEntry& entry) {
  if (index < 0 || index >= count_) throw ListIndexError(index);
  Changing();
  IndexRemove(index);
  StoreAt(index, entry.Word().substr(0, std::min<std::size_t>(entry.length, kWordBytes)), entry.count,
          entry.lastLearned);
  IndexAdd(index);
  Changed();
}

void TD2WordList::Update(int index, std::string_view word, std::int32_t date, std::uint16_t count) {
  // No index check was described (callers pass what Find returned); we still
  // refuse to write outside the array.
  if (index < 0 || index >= count_) throw ListIndexError(index);
  Changing();
  const bool sameWord = entries_[index].Word() == word.substr(0, kWordBytes);
  if (!sameWord) IndexRemove(index);
  StoreAt(index, word, count, date);
  if (!sameWord) IndexAdd(index);
  Changed();
}

void TD2WordList::SetCapacity(int capacity) {
  capacity = std::max(capacity, count_);
  if (capacity == capacity_) return;
  std::unique_ptr<TWordEntry[]> grown(capacity ? new TWordEntry[static_cast<std::size_t>(capacity)] : nullptr);
  if (count_) std::memcpy(static_cast<void*>(grown.get()), entries_.get(), static_cast<std::size_t>(count_) * kEntryBytes);
  entries_ = std::move(grown);
  capacity_ = capacity;
}

namespace {
// The growth rule: a quarter above 64, 16 from 9 to 64, else 4.
int GrowthStep(int capacity) { return capacity > 64 ? capacity / 4 : capacity > 8 ? 16 : 4; }
}  // namespace

void TD2WordList::Grow() { SetCapacity(capacity_ + GrowthStep(capacity_)); }

void TD2WordList::StoreAt(int index, std::string_view word, std::uint16_t count, std::int32_t date) {
  TWordEntry& e = entries_[index];
  const std::size_t n = std::min(word.size(), kWordBytes);
  e.length = static_cast<std::uint8_t>(n);
  std::memcpy(e.word, word.data(), n);
  std::memset(e.word + n, 0, kWordBytes - n);  // the unused bytes: zeros
  e.count = count;
  e.lastLearned = date;
}

int TD2WordList::Add(std::string_view word, std::uint16_t count, std::int32_t date) {
  const int index = count_;
  Insert(index, word, date, count);
  return index;
}

void TD2WordList::Insert(int index, std::string_view word, std::int32_t date, std::uint16_t count) {
  if (index < 0 || index > count_) throw ListIndexError(index);
  Changing();
  if (count_ >= kMaxListEntries) throw std::length_error("a token list holds at most 16777214 entries");
  if (count_ == capacity_) Grow();
  if (index < count_) {
    std::memmove(static_cast<void*>(&entries_[index + 1]), &entries_[index],
                 static_cast<std::size_t>(count_ - index) * kEntryBytes);
    IndexShift(index, +1);
  }
  StoreAt(index, word, count, date);
  ++count_;
  IndexAdd(index);
  Changed();
}

void TD2WordList::Delete(int index) {
  if (index < 0 || index >= count_) throw ListIndexError(index);
  Changing();
  IndexRemove(index);
  --count_;
  if (index < count_) {
    std::memmove(static_cast<void*>(&entries_[index]), &entries_[index + 1],
                 static_cast<std::size_t>(count_ - index) * kEntryBytes);
    IndexShift(index + 1, -1);
  }
  Changed();
}

void TD2WordList::Clear() {
  if (count_ == 0) return;
  Changing();
  count_ = 0;
  SetCapacity(0);
  slots_.clear();
  slots_.shrink_to_fit();
  used_ = 0;
  Changed();
}

bool TD2WordList::Find(std::string_view word, int& index) const { return Find(word, Hash(word), index); }

bool TD2WordList::Find(std::string_view word, std::uint64_t hash, int& index) const {
  if (word.empty() || word.size() > kWordBytes || slots_.empty()) return false;
  const std::uint32_t v = slots_[SlotOf(word, hash)];
  if (v == 0) return false;
  index = static_cast<int>(NumberOf(v) - 1);
  return true;
}

namespace {
inline void Prefetch(const void* p) {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(p);
#else
  (void)p;
#endif
}
}  // namespace

void TD2WordList::PrefetchSlot(std::uint64_t hash) const {
  if (slots_.empty()) return;
  const std::size_t s = hash & (slots_.size() - 1);
  Prefetch(&slots_[s]);
}

void TD2WordList::PrefetchEntry(std::uint64_t hash) const {
  if (slots_.empty()) return;
  const std::size_t s = hash & (slots_.size() - 1);
  const std::uint32_t v = slots_[s];
  if (v != 0 && (v & ~kNumberMask) == TagOf(hash)) Prefetch(&entries_[NumberOf(v) - 1]);
}

void TD2WordList::SaveToFile(const std::string& path) const {
  const std::string_view bytes(reinterpret_cast<const char*>(entries_.get()), static_cast<std::size_t>(count_) * kEntryBytes);
  if (!platform::WriteFileAtomic(path, std::string(bytes)))
    throw std::runtime_error("Cannot create file \"" + path + "\"");
}

void TD2WordList::LoadFromFile(const std::string& path) {
  Clear();
  std::ifstream f(platform::NativePath(path), std::ios::binary);
  if (!f) throw std::runtime_error("Cannot open file \"" + path + "\"");
  f.seekg(0, std::ios::end);
  const auto size = static_cast<std::uint64_t>(f.tellg());
  f.seekg(0);
  Fill(size, path, [&](char* into) {
    if (!f.read(into, static_cast<std::streamsize>(size))) throw std::runtime_error("Read error: " + path);
  });
}

void TD2WordList::LoadFromBytes(std::string_view bytes, const std::string& name) {
  Clear();
  Fill(bytes.size(), name, [&](char* into) { std::memcpy(into, bytes.data(), bytes.size()); });
}

void TD2WordList::Fill(std::uint64_t size, const std::string& name, const std::function<void(char*)>& read) {
  if (size % kEntryBytes != 0) {
    // The original turns size / 27 into decimal text and parses it as an
    // integer, which fails for a fractional quotient.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", static_cast<double>(size) / kEntryBytes);
    throw TokenDbConversionError("\"" + name + "\": '" + std::string(buf) + "' is not a valid integer value");
  }
  const std::uint64_t n = size / kEntryBytes;
  // Refused before anything is allocated: no database grows past the limit,
  // so a larger file is not one, and loading it would take its size in memory.
  if (n > static_cast<std::uint64_t>(kTokenDbFull))
    throw std::runtime_error("\"" + name + "\": " + std::to_string(n) + " entries, more than a token database holds (" +
                             std::to_string(kTokenDbFull) + ")");
  if (n == 0) return;
  // One read into the array (described as Adding each record: the same list
  // and the same capacity the growth rule reaches, without the intermediate
  // copies).
  int capacity = capacity_;
  while (capacity < static_cast<int>(n)) capacity += GrowthStep(capacity);
  BeginUpdate();
  try {
    SetCapacity(capacity);
    read(reinterpret_cast<char*>(entries_.get()));
    count_ = static_cast<int>(n);
    for (int i = 0; i < count_; ++i) {  // normalise what Add would have stored
      TWordEntry& e = entries_[i];
      if (e.length > kWordBytes) e.length = static_cast<std::uint8_t>(kWordBytes);
      std::memset(e.word + e.length, 0, kWordBytes - e.length);
    }
    IndexReserve(static_cast<std::size_t>(count_));
    for (int i = 0; i < count_; ++i) IndexAdd(i);
  } catch (...) {
    count_ = 0;
    SetCapacity(0);
    slots_.clear();
    used_ = 0;
    EndUpdate();
    throw;
  }
  EndUpdate();
}

std::size_t TD2WordList::MemoryBytes() const {
  return static_cast<std::size_t>(capacity_) * kEntryBytes + slots_.capacity() * sizeof(std::uint32_t);
}

// ---- the hash index ------------------------------------------------------------------------------

std::uint64_t TD2WordList::Hash(std::string_view word) {
  // Words are at most 20 bytes: mixed eight bytes at a time (a multiply and
  // a shift each), then a 64-bit finaliser (murmur3 fmix), so that the low
  // bits (the slot) and the high byte (the tag) are both well mixed.
  std::uint64_t h = 0x9e3779b97f4a7c15ull ^ word.size();
  const char* p = word.data();
  std::size_t n = word.size();
  for (; n >= 8; p += 8, n -= 8) {
    std::uint64_t k;
    std::memcpy(&k, p, 8);
    h = (h ^ k) * 0xff51afd7ed558ccdull;
    h ^= h >> 32;
  }
  if (n > 0) {
    std::uint64_t k = 0;
    std::memcpy(&k, p, n);
    h = (h ^ k) * 0xc4ceb9fe1a85ec53ull;
  }
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  return h;
}

std::size_t TD2WordList::SlotOf(std::string_view word, std::uint64_t hash) const {
  // Only a slot whose tag matches can hold the word: the entry itself (a
  // cache miss in a large list) is read for about one slot in 256 besides.
  const std::size_t mask = slots_.size() - 1;
  const std::uint32_t tag = TagOf(hash);
  for (std::size_t s = hash & mask;; s = (s + 1) & mask) {
    const std::uint32_t v = slots_[s];
    if (v == 0 || ((v & ~kNumberMask) == tag && entries_[NumberOf(v) - 1].Word() == word)) return s;
  }
}

void TD2WordList::IndexReserve(std::size_t entries) {
  // Keep the table at most 70% full; a power of two for masking.
  std::size_t want = 16;
  while (want * 7 < (entries + 1) * 10) want *= 2;
  if (want <= slots_.size()) return;
  std::vector<std::uint32_t> old;
  old.swap(slots_);
  slots_.assign(want, 0);
  const std::size_t mask = want - 1;
  for (std::uint32_t v : old) {
    if (v == 0) continue;
    std::size_t s = Hash(entries_[NumberOf(v) - 1].Word()) & mask;
    while (slots_[s] != 0) s = (s + 1) & mask;
    slots_[s] = v;
  }
}

void TD2WordList::IndexAdd(int index) {
  const std::string_view word = entries_[index].Word();
  if (word.empty()) return;  // never found, never indexed
  IndexReserve(used_ + 1);
  const std::uint64_t h = Hash(word);
  const std::size_t s = SlotOf(word, h);
  const std::uint32_t number = static_cast<std::uint32_t>(index) + 1;
  if (slots_[s] == 0) {
    slots_[s] = TagOf(h) | number;
    ++used_;
  } else if (NumberOf(slots_[s]) > number) {
    slots_[s] = (slots_[s] & ~kNumberMask) | number;  // the lower index wins
  }
}

void TD2WordList::IndexRemove(int index) {
  const std::string_view word = entries_[index].Word();
  if (word.empty() || slots_.empty()) return;
  const std::size_t s = SlotOf(word, Hash(word));
  if (NumberOf(slots_[s]) != static_cast<std::uint32_t>(index) + 1) return;  // a lower entry holds the word
  // The next entry holding the same word (rare: only Add without Find or a
  // renaming Update makes duplicates) takes over; else the word leaves.
  for (int i = index + 1; i < count_; ++i) {
    if (entries_[i].Word() == word) {
      slots_[s] = (slots_[s] & ~kNumberMask) | (static_cast<std::uint32_t>(i) + 1);
      return;
    }
  }
  IndexErase(s);
}

void TD2WordList::IndexErase(std::size_t slot) {
  // Backward-shift deletion for linear probing: move later members of the
  // probe run into the hole when their home slot allows it.
  const std::size_t mask = slots_.size() - 1;
  std::size_t hole = slot;
  for (std::size_t s = (slot + 1) & mask; slots_[s] != 0; s = (s + 1) & mask) {
    const std::size_t home = Hash(entries_[NumberOf(slots_[s]) - 1].Word()) & mask;
    // Move when home is not cyclically within (hole, s].
    const bool inRange = hole <= s ? (home > hole && home <= s) : (home > hole || home <= s);
    if (!inRange) {
      slots_[hole] = slots_[s];
      hole = s;
    }
  }
  slots_[hole] = 0;
  --used_;
}

void TD2WordList::IndexShift(int from, int delta) {
  const std::uint32_t limit = static_cast<std::uint32_t>(from) + 1;
  for (std::uint32_t& v : slots_)
    if (v != 0 && NumberOf(v) >= limit) v = (v & ~kNumberMask) | static_cast<std::uint32_t>(static_cast<std::int64_t>(NumberOf(v)) + delta);
}

}  // namespace sparrel
