#include "plugin/core/block_list_lock.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>

#include "plugin/core/process_object.hpp"

namespace sparrel {
namespace {
// The shared block's first word names a table of this process by number
// (a pointer does not fit a 7-byte block on every platform).
struct MasterList {
  std::vector<std::uint32_t> entries;
  std::uint64_t version = 0;
};
std::map<std::uint32_t, MasterList>& Tables() {
  static auto* tables = new std::map<std::uint32_t, MasterList>();
  return *tables;
}

// Versions count up across all lists of the process: a version names one
// content of one list only. Changes are made with the list's lock held.
std::uint64_t NewVersion() {
  static std::atomic<std::uint64_t> last{0};
  return ++last;
}

MasterList& TableOf(const platform::NamedLock& lock) {
  std::uint32_t id = 0;
  std::memcpy(&id, lock.Block(), sizeof id);
  MasterList& list = Tables()[id];
  if (list.version == 0) list.version = NewVersion();
  return list;
}
}  // namespace

BlockListLock::BlockListLock(const std::string& name)
    : lock_(name + "MutexCustomMemoryMutexObject", name + "MutexCustomMemoryFileMappingObject", 7) {
  lock_.Take();
  if (lock_.BlockWasNew()) {
    std::memset(lock_.Block(), 0, lock_.BlockSize());
    const auto id = static_cast<std::uint32_t>(Tables().size() + 1);
    Tables()[id];
    std::memcpy(lock_.Block(), &id, sizeof id);
  }
  lock_.Release();
}

std::vector<std::uint32_t>& BlockListLock::List() const { return TableOf(lock_).entries; }

std::vector<std::uint32_t>& BlockListLock::Changed() {
  MasterList& list = TableOf(lock_);
  list.version = NewVersion();
  return list.entries;
}

std::uint64_t BlockListLock::Version() const { return TableOf(lock_).version; }

long BlockListLock::IndexOf(std::uint32_t value) const {
  const auto& list = List();
  const auto it = std::find(list.begin(), list.end(), value);
  return it == list.end() ? -1 : static_cast<long>(it - list.begin());
}

void BlockListLock::Delete(std::size_t index) {
  auto& list = Changed();
  if (index < list.size()) list.erase(list.begin() + static_cast<long>(index));
}

BlockListTables& BlockLists() { return ProcessObject<BlockListTables>::Current(); }

bool BlockListLockHeld() { return BlockLists().lock && BlockLists().lock->Held(); }

}  // namespace sparrel
