// The named lock between two processes: the second process is this test
// program again, running only NamedLockChild.Acts with its orders in the
// environment.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/files.hpp"
#include "platform/named_lock.hpp"
#include "tests/support/child_process.hpp"

namespace {

using platform::LockError;
using platform::NamedLock;

constexpr char kOrders[] = "SPARREL_LOCK_CHILD";

std::string UniqueName(const char* what) {
  static int count = 0;
  return std::string("SparrelLockTest-") + what + "-" + std::to_string(platform::CurrentProcessId()) + "-" +
         std::to_string(++count);
}

// Runs the child with "action|mutex|block"; true when it did what it was told.
bool Child(const std::string& action, const std::string& mutex, const std::string& block) {
  return sparrel::test::RunThisTestProgram("NamedLockChild.Acts", {{kOrders, action + "|" + mutex + "|" + block}}) == 0;
}

// What a lock timing out looks like to its caller.
std::string TakeOutcome(NamedLock& lock, std::uint32_t timeoutMs) {
  try {
    lock.Take(timeoutMs);
    return "taken";
  } catch (const LockError& e) {
    return e.what();
  }
}

TEST(NamedLockChild, Acts) {
  const char* orders = std::getenv(kOrders);
  if (!orders || !*orders) GTEST_SKIP() << "runs only as the second process of the NamedLock tests";
  const std::string text = orders;
  const auto bar1 = text.find('|'), bar2 = text.find('|', bar1 + 1);
  const std::string action = text.substr(0, bar1), mutex = text.substr(bar1 + 1, bar2 - bar1 - 1),
                    block = text.substr(bar2 + 1);
  auto* lock = new NamedLock(mutex, block, 7);  // left open on purpose when the process ends holding it
  if (action == "abandon") {
    lock->Take(1000);
    std::_Exit(lock->Held() ? 0 : 1);  // ends holding the lock, with no release
  }
  if (action == "mark") {
    lock->Block()[6] = 0x5A;
  } else {
    EXPECT_EQ(TakeOutcome(*lock, 50), action);
  }
  delete lock;
}

TEST(NamedLock, AHolderInAnotherProcessMakesATakeTimeOutUntilItLetsGo) {
  const std::string mutex = UniqueName("Mutex"), block = UniqueName("Block");
  NamedLock lock(mutex, block, 7);
  lock.Take(1000);
  ASSERT_TRUE(lock.Held());
  EXPECT_TRUE(Child("Lock Timeout", mutex, block));
  lock.Release();
  EXPECT_TRUE(Child("taken", mutex, block));
}

TEST(NamedLock, AHolderThatEndsWithoutReleasingFreesTheLock) {
  const std::string mutex = UniqueName("Mutex"), block = UniqueName("Block");
  NamedLock lock(mutex, block, 7);  // kept open, so the lock outlives the child
  ASSERT_TRUE(Child("abandon", mutex, block));
  EXPECT_EQ(TakeOutcome(lock, 1000), "taken");
  lock.Release();
}

TEST(NamedLock, TwoHoldersInOneThreadConflict) {
  const std::string mutex = UniqueName("Mutex"), block = UniqueName("Block");
  NamedLock first(mutex, block, 7), second(mutex, block, 7);
  EXPECT_TRUE(first.BlockWasNew());
  EXPECT_FALSE(second.BlockWasNew());
  first.Take();
  EXPECT_EQ(TakeOutcome(second, 5), "Lock Timeout");
  EXPECT_FALSE(second.Held());
  second.Release();  // not its to release: the first keeps it
  EXPECT_EQ(TakeOutcome(second, 5), "Lock Timeout");
  first.Release();
  EXPECT_EQ(TakeOutcome(second, 5), "taken");
  EXPECT_EQ(TakeOutcome(first, 5), "Lock Timeout");
  second.Release();
}

TEST(NamedLock, ALockTheSystemRefusesFailsAndKeepsItsBlock) {
  // Neither system takes both separators inside a lock's name.
  NamedLock lock("No/Such\\Lock", "No/Such\\Block", 7);
  ASSERT_NE(lock.Block(), nullptr);
  lock.Block()[6] = 1;
  EXPECT_EQ(TakeOutcome(lock, 5), "Lock Failed");
  EXPECT_THROW(lock.Take(), LockError);
  EXPECT_FALSE(lock.Held());
}

TEST(NamedLock, TheBlockIsSharedWithOtherProcesses) {
#if !defined(_WIN32)
  GTEST_SKIP() << "the POSIX block is kept per process (the plug-in's tables live in one process)";
#else
  const std::string mutex = UniqueName("Mutex"), block = UniqueName("Block");
  NamedLock lock(mutex, block, 7);
  ASSERT_EQ(lock.Block()[6], 0);
  ASSERT_TRUE(Child("mark", mutex, block));
  EXPECT_EQ(lock.Block()[6], 0x5A);
#endif
}

}  // namespace
