/*
 * Exercises the naming, locking and cleanup of the temporary files that sit beside a target file.
 * The name tests are pure string checks; the fixture tests work in a fresh directory, create files
 * with chosen ages and compare what is left after a cleanup. A leftover goes only if its name fits
 * the target, it is old enough and no one holds a lock on it, so each test varies one of these
 * while the others would allow removal.
 */
#include "common/temp_files.h"

#include <gtest/gtest.h>
#include <sys/file.h>

#include <chrono>
#include <fstream>
#include <set>

namespace quorvel {
namespace {

namespace fs = std::filesystem;

class TempFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X's, so it needs a mutable string and not a literal
    // or a const path.
    std::string pattern = (fs::temp_directory_path() / "quorvel-temp-files-XXXXXX").string();
    folder_ = ::mkdtemp(pattern.data());
  }
  void TearDown() override { fs::remove_all(folder_); }

  // A file last written `age` ago.
  fs::path make(const std::string& name, std::chrono::seconds age) {
    const fs::path path = folder_ / name;
    // The unnamed stream is closed at the end of this statement; a later flush would otherwise
    // overwrite the age set on the next line.
    std::ofstream(path) << "partial";
    fs::last_write_time(path, fs::file_time_type::clock::now() - age);
    return path;
  }

  // Directory iteration has no fixed order, so the names go into a set before they are compared.
  std::set<std::string> names() const {
    std::set<std::string> out;
    for (const auto& entry : fs::directory_iterator(folder_))
      out.insert(entry.path().filename().string());
    return out;
  }

  fs::path folder_;
};

TEST(TempFileNames, RecogniseOnlyTheWritersNamesForThatTarget) {
  struct Case {
    const char* entry;
    bool ours;
  };
  // The random part must be exactly six letters or digits: "Ab3xZ" is one short and "Ab3x-9" holds
  // a dash. The older shell form needs its leading dot, the older task store form has none but
  // needs ".tmp".
  const Case cases[] = {
      {".settings.json.Ab3xZ9.quorvel-tmp", true},
      {".settings.json.Ab3xZ9", true},     // the shell's writer before
      {"settings.json.Ab3xZ9.tmp", true},  // the task store's writer before
      {"settings.json", false},            // the target itself
      {".settings.json.Ab3xZ.quorvel-tmp", false},
      {".settings.json.Ab3x-9.quorvel-tmp", false},
      {".settings.json.Ab3xZ9.quorvel-tmp.bak", false},
      {".other.json.Ab3xZ9.quorvel-tmp", false},
      {".settings.jsonx.Ab3xZ9", false},
      {"settings.json.Ab3xZ9", false},
      {"xsettings.json.Ab3xZ9.tmp", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(is_temp_file_of(c.entry, "settings.json"), c.ours) << c.entry;
  std::string name = temp_file_template("/data/settings.json");
  EXPECT_EQ(name, "/data/.settings.json.XXXXXX.quorvel-tmp");
}

TEST_F(TempFilesTest, LeftoversOfDeadWritersGoAndEverythingElseStays) {
  using std::chrono::seconds;
  make(".settings.json.Ab3xZ9.quorvel-tmp", seconds(600));
  make(".settings.json.Qq1111", seconds(600));
  make("settings.json.Zz2222.tmp", seconds(86400));
  make("settings.json", seconds(600));
  make(".settings.json.Fresh1.quorvel-tmp", seconds(0));   // its writer may be about to rename
  make(".other.json.Ab3xZ9.quorvel-tmp", seconds(600));    // another target's
  make(".settings.json.Ab3xZ.quorvel-tmp", seconds(600));  // not a name we make
  fs::create_directory(folder_ / ".settings.json.Dir123.quorvel-tmp");
  // A live writer holds its lock however long it takes.
  const fs::path held = make(".settings.json.Held11.quorvel-tmp", seconds(600));
  // flock belongs to the open file description, so this descriptor conflicts with one the cleanup
  // opens itself, even within one process. It must stay open until the cleanup has returned.
  const int fd = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);

  remove_stale_temp_files(folder_ / "settings.json");
  ::close(fd);

  EXPECT_EQ(names(),
            (std::set<std::string>{
                "settings.json", ".settings.json.Fresh1.quorvel-tmp",
                ".other.json.Ab3xZ9.quorvel-tmp", ".settings.json.Ab3xZ.quorvel-tmp",
                ".settings.json.Dir123.quorvel-tmp", ".settings.json.Held11.quorvel-tmp"}));
}

TEST_F(TempFilesTest, ANewTempFileIsLockedAgainstCleanupUntilClosed) {
  std::string path = temp_file_template(folder_ / "x.json");
  // The template is filled in place, so from here on path names the real file.
  const int fd = create_temp_file(path);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(is_temp_file_of(fs::path(path).filename().native(), "x.json")) << path;
  // An hour of age rules out freshness as the reason the file survives; only the lock held by fd
  // is left. Once fd is closed, the same call removes it.
  fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(1));
  remove_stale_temp_files(folder_ / "x.json");
  EXPECT_TRUE(fs::exists(path));
  ::close(fd);
  remove_stale_temp_files(folder_ / "x.json");
  EXPECT_FALSE(fs::exists(path));
}

}  // namespace
}  // namespace quorvel
