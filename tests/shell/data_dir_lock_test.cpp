// The data directory's lock: one holder at a time, dropped with its holder, never inherited by
// the programs a holder starts.
#include "shell/data_dir_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>

namespace quorvel::shell {
namespace {

namespace fs = std::filesystem;

class DataDirLockTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/quorvel-lock-XXXXXX";
    dir_ = mkdtemp(pattern);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A fresh open of the lock file, as another process would make it.
  bool free_for_another() {
    auto other = DataDirLock::open(dir_);
    if (!other) ADD_FAILURE() << other.error();
    auto taken = other->try_take();
    if (!taken) ADD_FAILURE() << taken.error();
    return *taken;
  }

  fs::path dir_;
};

TEST_F(DataDirLockTest, OneHolderAtATimeUntilItGoes) {
  std::optional<DataDirLock> first;
  {
    auto opened = DataDirLock::open(dir_);
    ASSERT_TRUE(opened.ok()) << opened.error();
    first.emplace(std::move(*opened));
  }
  EXPECT_FALSE(first->held());
  ASSERT_TRUE(*first->try_take());
  EXPECT_TRUE(first->held());
  EXPECT_TRUE(*first->try_take());  // taking again keeps it
  EXPECT_TRUE(fs::is_regular_file(dir_ / kDataDirLockFile));

  auto second = DataDirLock::open(dir_);
  ASSERT_TRUE(second.ok());
  EXPECT_FALSE(*second->try_take());
  EXPECT_FALSE(second->held());
  first.reset();
  EXPECT_TRUE(*second->try_take());
}

TEST_F(DataDirLockTest, AProgramStartedByTheHolderDoesNotKeepIt) {
  auto lock = DataDirLock::open(dir_);
  ASSERT_TRUE(lock.ok());
  ASSERT_TRUE(*lock->try_take());
  char sleep_path[] = "/bin/sleep";
  char seconds[] = "30";
  char* arguments[] = {sleep_path, seconds, nullptr};
  pid_t child = -1;
  ASSERT_EQ(posix_spawn(&child, sleep_path, nullptr, nullptr, arguments, environ), 0);
  {
    auto gone = std::move(lock);  // the holder lets go while its child still runs
  }
  const bool free = free_for_another();
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  EXPECT_TRUE(free);
}

TEST_F(DataDirLockTest, AFolderWithoutRoomForTheLockFileIsAnError) {
  auto missing = DataDirLock::open(dir_ / "missing");
  ASSERT_FALSE(missing.ok());
  EXPECT_TRUE(missing.error().starts_with("failed to open the data directory's lock file " +
                                          (dir_ / "missing" / kDataDirLockFile).string() + ": "))
      << missing.error();
}

}  // namespace
}  // namespace quorvel::shell
