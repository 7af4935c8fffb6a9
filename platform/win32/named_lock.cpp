// The named lock over a named mutex, with the shared block in a named file
// mapping. A mutex may be taken again by the thread that owns it, yet two
// holders must conflict even inside one thread (the plug-in has one), so a
// second small mapping holds the held flag: whoever gets the mutex and finds
// the flag set lets go at once and counts the lock as busy.
#include <windows.h>

#include <utility>
#include <vector>

#include "platform/named_lock.hpp"
#include "platform/services.hpp"
#include "platform/win32/wide.hpp"

namespace platform {
namespace {

struct Mapping {
  HANDLE handle = nullptr;
  void* view = nullptr;
  bool wasNew = false;
};

// Opens (or creates, filled with zeros) the named mapping of `size` bytes.
Mapping OpenMapping(const std::string& name, std::size_t size) {
  Mapping m;
  const auto bytes = static_cast<unsigned long long>(size == 0 ? 1 : size);
  m.handle = ::CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, static_cast<DWORD>(bytes >> 32),
                                  static_cast<DWORD>(bytes & 0xFFFFFFFFu), win32::Widen(name).c_str());
  if (!m.handle) return m;
  m.wasNew = ::GetLastError() != ERROR_ALREADY_EXISTS;
  m.view = ::MapViewOfFile(m.handle, FILE_MAP_ALL_ACCESS, 0, 0, 0);
  return m;
}

void CloseMapping(void* view, HANDLE handle) {
  if (view) ::UnmapViewOfFile(view);
  if (handle) ::CloseHandle(handle);
}

volatile LONG* HeldFlag(void* view) { return static_cast<volatile LONG*>(view); }

}  // namespace

struct NamedLock::Handles {
  HANDLE mutex = nullptr;
  HANDLE flagMapping = nullptr;
  void* flag = nullptr;  // the held flag, one LONG
  HANDLE blockMapping = nullptr;
  // Stands in for the block when the system refuses the mapping, so that the
  // block is always there; the lock itself then fails with "Lock Failed".
  std::vector<unsigned char> localBlock;
};

NamedLock::NamedLock(const std::string& mutexName, const std::string& blockName, std::size_t blockSize)
    : blockSize_(blockSize) {
  handles_ = new Handles();
  handles_->mutex = ::CreateMutexW(nullptr, FALSE, win32::Widen(mutexName).c_str());
  const Mapping flag = OpenMapping(mutexName + "-Held", sizeof(LONG));
  handles_->flagMapping = flag.handle;
  handles_->flag = flag.view;
  const Mapping block = OpenMapping(blockName, blockSize);
  handles_->blockMapping = block.handle;
  block_ = static_cast<unsigned char*>(block.view);
  blockWasNew_ = block.wasNew;
  if (!block_) {
    handles_->localBlock.assign(blockSize == 0 ? 1 : blockSize, 0);
    block_ = handles_->localBlock.data();
    blockWasNew_ = true;
    CloseMapping(std::exchange(handles_->flag, nullptr), std::exchange(handles_->flagMapping, nullptr));
  }
}

NamedLock::~NamedLock() {
  Release();
  CloseMapping(handles_->localBlock.empty() ? block_ : nullptr, handles_->blockMapping);
  CloseMapping(handles_->flag, handles_->flagMapping);
  if (handles_->mutex) ::CloseHandle(handles_->mutex);
  delete handles_;
}

void NamedLock::Take() {
  if (held_) return;
  while (!TryTake(INFINITE)) clock().Sleep(1);
}

void NamedLock::Take(std::uint32_t timeoutMs) {
  if (held_) return;
  // Polled, as on POSIX, so that time-outs follow the platform clock (which
  // tests replace).
  const std::uint32_t start = clock().TickCount();
  while (!TryTake(0)) {
    if (clock().TickCount() - start >= timeoutMs) throw LockError("Lock Timeout");
    clock().Sleep(1);
  }
}

// One wait of at most `waitMs` for the mutex. True when this object now holds
// the lock; false when the wait ran out or another holder of this thread has
// it; LockError "Lock Failed" when the lock cannot be used at all.
bool NamedLock::TryTake(std::uint32_t waitMs) {
  if (!handles_->mutex || !handles_->flag) throw LockError("Lock Failed");
  const DWORD r = ::WaitForSingleObject(handles_->mutex, waitMs);
  if (r == WAIT_TIMEOUT) return false;
  if (r != WAIT_OBJECT_0 && r != WAIT_ABANDONED) throw LockError("Lock Failed");
  // An abandoned mutex: its holder ended without letting go, so its flag is stale.
  if (r == WAIT_ABANDONED) ::InterlockedExchange(HeldFlag(handles_->flag), 0);
  if (::InterlockedCompareExchange(HeldFlag(handles_->flag), 1, 0) != 0) {
    ::ReleaseMutex(handles_->mutex);
    return false;
  }
  held_ = true;
  return true;
}

void NamedLock::Release() {
  if (!held_) return;
  ::InterlockedExchange(HeldFlag(handles_->flag), 0);
  ::ReleaseMutex(handles_->mutex);
  held_ = false;
}

}  // namespace platform
