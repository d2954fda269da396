/*
 * Checks replace_file_atomically() on real files in a temporary folder, and executable_path(),
 * which finds the running program. The replacement tests prepare the folder, make the call and
 * then read back content, mode, inode, link or entry count, so that a leftover temporary file is
 * noticed as well as a wrong result.
 */
#include "shell/plugins/updater/atomic_install.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "shell/paths.h"
#include "test_support.h"

namespace quorvel::shell::plugins::updater {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::TempDir;
using testing::write_file;

// The mask drops the file type and keeps the permission, setuid, setgid and sticky bits.
mode_t mode_of(const fs::path& p) {
  struct stat info {};
  EXPECT_EQ(::stat(p.c_str(), &info), 0);
  return info.st_mode & 07777;
}

size_t entries_in(const fs::path& dir) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

TEST(AtomicInstallTest, ReplacesContentAndKeepsModeBits) {
  TempDir dir;
  const auto target = dir.path() / "quorvel";
  write_file(target, "old program");
  ASSERT_EQ(::chmod(target.c_str(), 0750), 0);
  struct stat before {};
  ::stat(target.c_str(), &before);

  auto result = replace_file_atomically(target, "new program, longer than before");
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(read_file(target), "new program, longer than before");
  EXPECT_EQ(mode_of(target), 0750u);
  struct stat after {};
  ::stat(target.c_str(), &after);
  EXPECT_NE(before.st_ino, after.st_ino) << "a new file is renamed into place";
  EXPECT_EQ(entries_in(dir.path()), 1u) << "no temporary file is left behind";
}

TEST(AtomicInstallTest, ReplacesTheFileALinkPointsTo) {
  TempDir dir;
  const auto real = dir.path() / "quorvel-0.6.15";
  const auto link = dir.path() / "quorvel";
  write_file(real, "old");
  // The link holds just the file name, which the system resolves against the link's own folder.
  fs::create_symlink(real.filename(), link);
  ASSERT_TRUE(replace_file_atomically(link, "new").ok());
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(read_file(real), "new");
}

TEST(AtomicInstallTest, RefusesMissingTargetsAndFolders) {
  TempDir dir;
  fs::create_directory(dir.path() / "folder");
  for (const auto& target : {dir.path() / "absent", dir.path() / "folder"}) {
    auto result = replace_file_atomically(target, "bytes");
    EXPECT_FALSE(result.ok()) << target;
  }
  // The one entry is the folder made above: nothing was created for the absent target.
  EXPECT_EQ(entries_in(dir.path()), 1u);
}

TEST(AtomicInstallTest, FindsTheRunningExecutable) {
  auto path = executable_path();
  ASSERT_TRUE(path.ok()) << path.error();
  // The name is that of this test's own program, so renaming it means changing this line too.
  EXPECT_EQ(path->filename(), "quorvel_updater_tests");
}

}  // namespace
}  // namespace quorvel::shell::plugins::updater
