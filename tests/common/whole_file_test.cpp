/*
 * Tests replacing a file as a whole: the bytes go to a temporary file next to the target, an
 * optional check reads them there, and a rename puts them in place. The write returns an optional
 * failure, so a false result means success. Besides the content, the tests look at the mode and at
 * the directory listing, which shows whether a temporary file was left behind.
 */
#include "common/whole_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <set>
#include <sstream>

namespace quorvel {
namespace {

namespace fs = std::filesystem;

class WholeFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "quorvel-whole-file-XXXXXX").string();
    folder_ = ::mkdtemp(pattern.data());
    target_ = folder_ / "settings.json";
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string read(const fs::path& path) const {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  unsigned mode() const {
    struct stat info {};
    EXPECT_EQ(::stat(target_.c_str(), &info), 0);
    // The mask keeps the permission, setuid, setgid and sticky bits and drops the file type, so
    // the result compares directly with values such as 0644.
    return info.st_mode & 07777;
  }
  std::set<std::string> names() const {
    std::set<std::string> out;
    for (const auto& entry : fs::directory_iterator(folder_))
      out.insert(entry.path().filename().string());
    return out;
  }

  fs::path folder_;
  fs::path target_;
};

TEST_F(WholeFileTest, ReplacesTheFileAndKeepsItsModeUnlessOneIsGiven) {
  ASSERT_FALSE(write_whole_file(target_, "first"));
  EXPECT_EQ(read(target_), "first");
  EXPECT_EQ(mode(), 0644u);
  // Moves the mode away from the 0644 a new file got, so that the next write can show it takes
  // over the target's mode.
  ASSERT_EQ(::chmod(target_.c_str(), 0600), 0);
  ASSERT_FALSE(write_whole_file(target_, "second"));
  EXPECT_EQ(read(target_), "second");
  EXPECT_EQ(mode(), 0600u);
  // An explicit mode wins over the existing one: the target is 0600 at this point and ends as
  // 0640.
  ASSERT_FALSE(write_whole_file(target_, "third", WholeFileOptions{0640, nullptr}));
  EXPECT_EQ(mode(), 0640u);
  EXPECT_EQ(names(), std::set<std::string>{"settings.json"});
}

TEST_F(WholeFileTest, AFailedCheckLeavesTheTargetAndNoTempFile) {
  ASSERT_FALSE(write_whole_file(target_, "kept"));
  std::string checked;
  WholeFileOptions options;
  // The check gets the path of the temporary file before the rename, so its error can still stop
  // the replacement.
  options.check = [&](const std::string& temp) -> Result<void> {
    checked = read(temp);
    return make_error("differs");
  };
  auto failure = write_whole_file(target_, "new bytes", options);
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->stage, WriteStage::kCheck);
  EXPECT_EQ(failure->message, "differs");
  EXPECT_EQ(checked, "new bytes") << "the check reads what was written";
  EXPECT_EQ(read(target_), "kept");
  EXPECT_EQ(names(), std::set<std::string>{"settings.json"});
}

TEST_F(WholeFileTest, FailuresNameTheStageAndTheSystemError) {
  // The parent directory doesn't exist, so the write already fails at creating the temporary file.
  auto failure = write_whole_file(folder_ / "missing" / "x.json", "x");
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->stage, WriteStage::kCreate);
  EXPECT_EQ(failure->error_number, ENOENT);
  EXPECT_EQ(os_error_text(ENOENT), "No such file or directory (os error 2)");
  fs::create_directory(target_);
  // A directory in the target's place lets the temporary file be created and filled, but a file
  // can't be renamed over it. The inner directory shows that the target was not cleared to make
  // room.
  fs::create_directory(target_ / "inside");
  failure = write_whole_file(target_, "x");
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->stage, WriteStage::kRename);
  EXPECT_TRUE(fs::is_directory(target_ / "inside"));
}

TEST_F(WholeFileTest, RemovesWhatKilledWritesOfThatTargetLeftBehind) {
  // The leftovers are backdated because fresh ones might belong to a writer still at work and
  // would be kept.
  const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(5);
  for (const char* name : {".settings.json.k1ll3d.quorvel-tmp", "settings.json.BBBBBB.tmp"}) {
    std::ofstream(folder_ / name) << "{\"half\":";
    fs::last_write_time(folder_ / name, old);
  }
  ASSERT_FALSE(write_whole_file(target_, "{}"));
  EXPECT_EQ(names(), std::set<std::string>{"settings.json"});
}

}  // namespace
}  // namespace quorvel
