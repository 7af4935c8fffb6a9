/*
 * A lock between processes built on flock of a per-user file, paired with a byte block shared by
 * name inside this process only. Take waits without limit, or polls in 1 ms steps until a
 * time-out; Release and the destructor unlock.
 */
#include "platform/named_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include "platform/services.hpp"

namespace platform {
namespace {

std::string LockPath(const std::string& name) {
  const char* run = std::getenv("XDG_RUNTIME_DIR");
  std::string folder = run && *run ? run : "/tmp";
  // Example: runtime folder /run/user/1000, uid 1000 and name "x" give
  // /run/user/1000/kestrix-1000-x.lock.
  return folder + "/kestrix-" + std::to_string(::getuid()) + "-" + name + ".lock";
}

std::map<std::string, std::vector<unsigned char>>& Blocks() {
  // The map lives on the heap and is never freed, so blocks stay valid through static destruction.
  static auto* blocks = new std::map<std::string, std::vector<unsigned char>>();
  return *blocks;
}

}  // namespace

NamedLock::NamedLock(const std::string& mutexName, const std::string& blockName, std::size_t blockSize)
    : blockSize_(blockSize) {
  fd_ = ::open(LockPath(mutexName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  auto [it, inserted] = Blocks().try_emplace(blockName, std::vector<unsigned char>(blockSize, 0));
  // An existing block grows when a larger size is asked for and never shrinks; blockWasNew_ is
  // true only for the call that created it.
  if (it->second.size() < blockSize) it->second.resize(blockSize, 0);
  blockWasNew_ = inserted;
  block_ = it->second.data();
}

NamedLock::~NamedLock() {
  Release();
  if (fd_ >= 0) ::close(fd_);
}

void NamedLock::Take() {
  if (held_) return;
  // The lock file could not be opened in the constructor.
  if (fd_ < 0) throw LockError("Lock Failed");
  while (::flock(fd_, LOCK_EX) != 0) {
    if (errno != EINTR) throw LockError("Lock Failed");
  }
  held_ = true;
}

void NamedLock::Take(std::uint32_t timeoutMs) {
  if (held_) return;
  if (fd_ < 0) throw LockError("Lock Failed");
  const std::uint32_t start = clock().TickCount();
  for (;;) {
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
      held_ = true;
      return;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) throw LockError("Lock Failed");
    // Unsigned subtraction keeps the elapsed time right even when the tick count wraps.
    if (clock().TickCount() - start >= timeoutMs) throw LockError("Lock Timeout");
    clock().Sleep(1);
  }
}

void NamedLock::Release() {
  if (!held_) return;
  ::flock(fd_, LOCK_UN);
  held_ = false;
}

}  // namespace platform
