#include "plugin/core/block_list_lock.hpp"

#include <algorithm>
#include <cstring>
#include <map>

#include "plugin/core/process_object.hpp"

namespace sparrel {
namespace {
// The shared block's first word names a table of this process by number
// (a pointer does not fit a 7-byte block on every platform).
std::map<std::uint32_t, std::vector<std::uint32_t>>& Tables() {
  static auto* tables = new std::map<std::uint32_t, std::vector<std::uint32_t>>();
  return *tables;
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

std::vector<std::uint32_t>& BlockListLock::List() const {
  std::uint32_t id = 0;
  std::memcpy(&id, lock_.Block(), sizeof id);
  return Tables()[id];
}

long BlockListLock::IndexOf(std::uint32_t value) const {
  const auto& list = List();
  const auto it = std::find(list.begin(), list.end(), value);
  return it == list.end() ? -1 : static_cast<long>(it - list.begin());
}

void BlockListLock::Delete(std::size_t index) {
  auto& list = List();
  if (index < list.size()) list.erase(list.begin() + static_cast<long>(index));
}

BlockListTables& BlockLists() { return ProcessObject<BlockListTables>::Current(); }

bool BlockListLockHeld() { return BlockLists().lock && BlockLists().lock->Held(); }

}  // namespace sparrel
