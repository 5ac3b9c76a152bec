// The lock that keeps collect-all runs apart: one holder at a time, and a
// holder that dies never blocks the next run.
#include "serial/core/runlock.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "testenv.h"

namespace lumen {
namespace {

TEST(RunLock, OneHolderAtATimeAndTheHolderSaysWho) {
  test::TempDir dir;
  const std::string name = dir.file("collect-all.lock");
  // A file left by an earlier run is no lock by itself.
  test::WriteFile(name, "process 1, started 2020-01-01 00:00:00");
  RunLock first(name), second(name);
  ASSERT_EQ(first.TryTake("process 10"), RunLock::Outcome::Taken);
  EXPECT_EQ(second.TryTake("process 20"), RunLock::Outcome::HeldElsewhere);
  EXPECT_EQ(second.Detail(), "process 10");
  EXPECT_FALSE(second.Held());
  first.Release();
  EXPECT_EQ(second.TryTake("process 20"), RunLock::Outcome::Taken);
  EXPECT_EQ(test::ReadFile(name), "process 20");

  RunLock nowhere(dir.file("missing-folder/collect-all.lock"));
  EXPECT_EQ(nowhere.TryTake("process 30"), RunLock::Outcome::Failed);
  EXPECT_NE(nowhere.Detail().find("missing-folder"), std::string::npos) << nowhere.Detail();
}

#ifndef _WIN32
TEST(RunLock, ARunThatDiesLeavesNoLockBehind) {
  test::TempDir dir;
  const std::string name = dir.file("collect-all.lock");
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A run that takes the lock and is then killed, never releasing it.
    RunLock lock(name);
    const char taken = lock.TryTake("process of the dying run") == RunLock::Outcome::Taken ? 'y' : 'n';
    [[maybe_unused]] const ssize_t w = ::write(ready[1], &taken, 1);
    for (;;) ::pause();
  }
  char taken = 0;
  ASSERT_EQ(::read(ready[0], &taken, 1), 1);
  ASSERT_EQ(taken, 'y');
  RunLock next(name);
  EXPECT_EQ(next.TryTake("process of the next run"), RunLock::Outcome::HeldElsewhere);
  EXPECT_EQ(next.Detail(), "process of the dying run");
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_EQ(next.TryTake("process of the next run"), RunLock::Outcome::Taken);
  ::close(ready[0]);
  ::close(ready[1]);
}
#endif

}  // namespace
}  // namespace lumen
