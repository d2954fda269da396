// The data directory: portable marker beside the executable, else the roaming folder.
#include "shell/paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include "scoped_env.h"

namespace quorvel::shell {
namespace {

namespace fs = std::filesystem;

// Gives each test its own folder under /tmp, with bin as the executable's folder and XDG_DATA_HOME
// pointing at xdg beside it, so the user's real data cannot influence a result. The xdg folder is
// named but not created, because tests use its absence or presence to see what the lookup made.
class DataDir : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/quorvel-paths-XXXXXX";
    root_ = mkdtemp(pattern);
    exe_dir_ = root_ / "bin";
    fs::create_directories(exe_dir_);
    // Copied into a string because the setenv below may invalidate the pointer getenv returned.
    // Unset and empty are both kept as empty, and TearDown turns that into unset.
    saved_ = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    setenv("XDG_DATA_HOME", (root_ / "xdg").c_str(), 1);
  }
  void TearDown() override {
    if (saved_.empty())
      unsetenv("XDG_DATA_HOME");
    else
      setenv("XDG_DATA_HOME", saved_.c_str(), 1);
    // ReadOnlyPortableFolder takes the write permission away, and without it remove_all could not
    // delete what the folder holds.
    fs::permissions(exe_dir_, fs::perms::owner_all);
    fs::remove_all(root_);
  }
  // No such file is created; the lookup works from the path, of which the parent folder matters.
  fs::path exe() const { return exe_dir_ / "quorvel"; }

  fs::path root_, exe_dir_;
  std::string saved_;
};

TEST_F(DataDir, RoamingFolderJoinedWithTheIdentifier) {
  auto dir = determine_data_dir_for(exe(), "app.quorvel.desktop");
  ASSERT_TRUE(dir.ok()) << dir.error();
  EXPECT_EQ(*dir, root_ / "xdg" / "app.quorvel.desktop");
  EXPECT_TRUE(fs::is_directory(*dir));
  // An existing directory is used unchanged.
  std::ofstream(*dir / "keep.txt") << "x";
  ASSERT_TRUE(determine_data_dir_for(exe(), "app.quorvel.desktop").ok());
  EXPECT_TRUE(fs::exists(*dir / "keep.txt"));
}

TEST_F(DataDir, HomeFallbackWhenXdgIsUnsetOrRelative) {
  setenv("XDG_DATA_HOME", "relative/path", 1);
  std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  setenv("HOME", (root_ / "home").c_str(), 1);
  auto base = roaming_data_dir();
  // Put back before the first assertion, since a failing ASSERT leaves the test at once and HOME
  // would keep pointing into the temporary folder.
  setenv("HOME", home.c_str(), 1);
  ASSERT_TRUE(base.ok());
  EXPECT_EQ(*base, root_ / "home" / ".local/share");
}

TEST_F(DataDir, PortableMarkerFileOrFolder) {
  for (bool folder : {false, true}) {
    // Clears the first round's marker and data folder, so the second round proves that a marker
    // folder works by itself and that data is created anew.
    fs::remove_all(exe_dir_ / "_PORTABLE");
    fs::remove_all(exe_dir_ / "data");
    if (folder)
      fs::create_directory(exe_dir_ / "_PORTABLE");
    else
      std::ofstream(exe_dir_ / "_PORTABLE") << "";
    auto dir = determine_data_dir_for(exe(), "app.quorvel.desktop");
    ASSERT_TRUE(dir.ok()) << dir.error();
    EXPECT_EQ(*dir, exe_dir_ / "data");
    EXPECT_TRUE(fs::is_directory(*dir));
  }
  // A portable run must leave the roaming folder alone; creating the identifier's folder there
  // would have created xdg too.
  EXPECT_FALSE(fs::exists(root_ / "xdg"));
}

TEST_F(DataDir, FileStandingWhereTheDirectoryShouldBe) {
  fs::create_directories(root_ / "xdg");
  std::ofstream(root_ / "xdg" / "app.quorvel.desktop") << "not a folder";
  auto dir = determine_data_dir_for(exe(), "app.quorvel.desktop");
  ASSERT_FALSE(dir.ok());
  EXPECT_TRUE(dir.error().starts_with("failed to create app data directory: ")) << dir.error();
}

TEST_F(DataDir, ReadOnlyPortableFolder) {
  // Root bypasses permission bits, so the expected failure could not be provoked.
  if (geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
  std::ofstream(exe_dir_ / "_PORTABLE") << "";
  // Read and execute still let the marker be found; the missing write bit makes creating data
  // beside it fail.
  fs::permissions(exe_dir_, fs::perms::owner_read | fs::perms::owner_exec);
  auto dir = determine_data_dir_for(exe(), "app.quorvel.desktop");
  ASSERT_FALSE(dir.ok());
  EXPECT_TRUE(dir.error().starts_with("failed to create portable data directory: "));
}

// The three per-user homes follow one rule, so the app and the web engine never disagree on
// a folder: the variable when it names an absolute path, else the folder below $HOME.
TEST(UserHomes, AbsoluteVariableElseBelowHomeElseAnError) {
  struct Home {
    const char* variable;
    // The three functions share this signature, so one loop can run the same cases against each.
    Result<fs::path> (*resolve)();
    const char* below_home;
  };
  struct Case {
    std::optional<std::string> variable;
    std::optional<std::string> home;
    std::optional<std::string> expected;  // none: "failed to resolve system data directory"
  };
  const Case cases[] = {
      {"/x/homes", "/x/me", "/x/homes"},
      {"relative/homes", "/x/me", "/x/me/{below}"},
      {"", "/x/me", "/x/me/{below}"},
      {std::nullopt, "/x/me", "/x/me/{below}"},
      {std::nullopt, "relative/me", std::nullopt},
      {"relative/homes", std::nullopt, std::nullopt},
  };
  for (const Home& home : {Home{"XDG_DATA_HOME", &roaming_data_dir, ".local/share"},
                           Home{"XDG_CONFIG_HOME", &config_home_dir, ".config"},
                           Home{"XDG_CACHE_HOME", &cache_home_dir, ".cache"}}) {
    for (const Case& c : cases) {
      ScopedEnv variable(home.variable, c.variable);
      ScopedEnv user_home("HOME", c.home);
      auto resolved = home.resolve();
      const std::string label = std::string(home.variable) + "=" + c.variable.value_or("(unset)") +
                                " HOME=" + c.home.value_or("(unset)");
      if (!c.expected) {
        ASSERT_FALSE(resolved.ok()) << label;
        EXPECT_EQ(resolved.error(), "failed to resolve system data directory") << label;
        continue;
      }
      std::string expected = *c.expected;
      // The placeholder is seven characters long. For the config home, /x/me/{below} becomes
      // /x/me/.config.
      if (auto at = expected.find("{below}"); at != std::string::npos)
        expected.replace(at, 7, home.below_home);
      ASSERT_TRUE(resolved.ok()) << label << ": " << resolved.error();
      EXPECT_EQ(*resolved, fs::path(expected)) << label;
    }
  }
}

TEST(DataDirMessages, FatalMessageQuotesTheInnerText) {
  EXPECT_EQ(data_dir_fatal_message("failed to create app data directory: File exists"),
            "failed to determine application data directory: \"failed to create app data "
            "directory: File exists\"");
  // A bare file name has no folder part, so there is nowhere to look for the marker and the lookup
  // reports its own error.
  EXPECT_EQ(determine_data_dir_for("quorvel", "x").error(),
            "failed to resolve executable directory");
}

}  // namespace
}  // namespace quorvel::shell
