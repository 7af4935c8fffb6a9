// A named system lock with a small named shared block. Two holders conflict
// even inside one process and one thread. On POSIX the mutex is a lock file
// taken with flock and the block is kept by name for the whole process; on
// Windows they are a named mutex and a named file mapping, shared between
// processes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace platform {

class LockError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class NamedLock {
 public:
  NamedLock(const std::string& mutexName, const std::string& blockName, std::size_t blockSize);
  ~NamedLock();
  NamedLock(const NamedLock&) = delete;
  NamedLock& operator=(const NamedLock&) = delete;

  bool BlockWasNew() const { return blockWasNew_; }
  unsigned char* Block() const { return block_; }
  std::size_t BlockSize() const { return blockSize_; }

  void Take();                       // waits without limit
  void Take(std::uint32_t timeoutMs);  // throws LockError "Lock Timeout" or "Lock Failed"
  void Release();                    // only when this object holds it
  bool Held() const { return held_; }

 private:
  struct Handles;  // the Windows objects behind the lock
  bool TryTake(std::uint32_t waitMs);  // Windows: one wait for the mutex

  int fd_ = -1;
  Handles* handles_ = nullptr;
  bool held_ = false;
  bool blockWasNew_ = false;
  unsigned char* block_ = nullptr;
  std::size_t blockSize_ = 0;
};

}  // namespace platform
