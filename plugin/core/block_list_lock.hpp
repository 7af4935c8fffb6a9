// BlockListLock: the named lock guarding the master block list, and the
// process's block-list tables (a process object, plugin/core/process_object.hpp).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/named_lock.hpp"
#include "plugin/core/block_list_snapshot.hpp"

namespace sparrel {

class BlockListLock {
 public:
  // Creates (or opens) the lock of `name` with its 7-byte shared block. On
  // creation the lock is taken without limit; a new block gets a new, empty
  // master list; the lock is then released.
  explicit BlockListLock(const std::string& name);

  void Take() { lock_.Take(); }
  void Take(std::uint32_t timeoutMs) { lock_.Take(timeoutMs); }  // LockError "Lock Timeout"/"Lock Failed"
  void Release() { lock_.Release(); }
  bool Held() const { return lock_.Held(); }

  // MasterBlockList operations.
  std::size_t Count() const { return List().size(); }
  std::uint32_t Get(std::size_t index) const { return List().at(index); }
  void Add(std::uint32_t value) { Changed().push_back(value); }
  long IndexOf(std::uint32_t value) const;
  void Delete(std::size_t index);
  void Clear() { Changed().clear(); }
  // The whole list, for a copy or a rebuild made while holding the lock.
  const std::vector<std::uint32_t>& Entries() const { return List(); }
  void Replace(std::vector<std::uint32_t> entries) { Changed() = std::move(entries); }
  // Names the list's present content: every change gives the list a new
  // version, never given before in this process (to any list), so a copy
  // that remembers the version it was taken at knows whether it is current.
  std::uint64_t Version() const;

 private:
  std::vector<std::uint32_t>& List() const;
  std::vector<std::uint32_t>& Changed();  // List(), with a new version
  platform::NamedLock lock_;
};

struct BlockListTables {
  std::unique_ptr<BlockListLock> lock;
  std::vector<std::uint32_t> baseBlockList;
  BlockListSnapshot snapshot;  // the incoming filter's copy (TakeSnapshot, IsBlocked)
};

BlockListTables& BlockLists();
bool BlockListLockHeld();

}  // namespace sparrel
