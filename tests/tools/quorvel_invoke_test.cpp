// quorvel-invoke end to end: calls piped through the built binary.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "shell/json.h"

namespace {

namespace fs = std::filesystem;
using quorvel::shell::Json;

struct Outcome {
  int exit_code = -1;
  std::vector<std::string> lines;
  std::string stderr_text;
};

std::string slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class QuorvelInvoke : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/quorvel-invoke-XXXXXX";
    root_ = mkdtemp(pattern);
  }
  void TearDown() override { fs::remove_all(root_); }

  Outcome run(const std::string& input, const std::string& env = "",
              const fs::path& binary = QUORVEL_INVOKE) {
    std::ofstream(root_ / "in.txt") << input;
    std::string command = "env XDG_DATA_HOME='" + (root_ / "xdg").string() + "' " + env + " '" +
                          binary.string() + "' < '" + (root_ / "in.txt").string() + "' > '" +
                          (root_ / "out.txt").string() + "' 2> '" + (root_ / "err.txt").string() +
                          "'";
    int status = std::system(command.c_str());
    Outcome r;
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream out(slurp(root_ / "out.txt"));
    for (std::string line; std::getline(out, line);) r.lines.push_back(line);
    r.stderr_text = slurp(root_ / "err.txt");
    return r;
  }

  fs::path root_;
};

TEST_F(QuorvelInvoke, OneAnswerPerLineEventsFirst) {
  Outcome r = run(
      "{\"cmd\": \"no_such_command\"}\n"
      "not json\n"
      "{\"cmd\": \"plugin:window|close\"}\n"
      "{\"cmd\": \"plugin:window|start_dragging\"}\n"
      "{\"cmd\": \"plugin:event|emit\", \"args\": {\"event\": \"ping\", \"payload\": {\"n\": 1}}}\n"
      "{\"cmd\": \"plugin:window|inner_size\", \"args\": [1, 2]}\n"
      "{\"args\": {}}\n"
      "{\"cmd\": \"plugin:deep-link|get_current\"}\n");
  EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
  std::vector<Json> out;
  for (const auto& l : r.lines) out.push_back(Json::parse(l));
  ASSERT_EQ(out.size(), 9u);
  EXPECT_EQ(out[0], (Json{{"err", "Command no_such_command not found"}}));
  EXPECT_TRUE(out[1].contains("err"));
  EXPECT_EQ(out[2], (Json{{"err", "Command plugin:window|close not allowed by ACL"}}));
  EXPECT_EQ(out[3], (Json{{"ok", nullptr}}));
  EXPECT_EQ(out[4], (Json{{"event", "ping"}, {"payload", {{"n", 1}}}}));
  EXPECT_EQ(out[5], (Json{{"ok", nullptr}}));
  EXPECT_EQ(out[6], (Json{{"ok", {{"width", 400}, {"height", 600}}}}));  // array args: defaults
  EXPECT_TRUE(out[7].contains("err"));
  EXPECT_EQ(out[8], (Json{{"err", "Command plugin:deep-link|get_current not allowed by ACL"}}));
  EXPECT_TRUE(fs::is_directory(root_ / "xdg" / "app.quorvel.desktop"));
}

TEST_F(QuorvelInvoke, EmptyInputExitsZero) {
  Outcome r = run("");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(r.lines.empty());
}

TEST_F(QuorvelInvoke, PortableMarkerBesideTheExecutable) {
  fs::path dir = root_ / "portable";
  fs::create_directories(dir);
  fs::copy_file(QUORVEL_INVOKE, dir / "quorvel-invoke");
  std::ofstream(dir / "_PORTABLE") << "";
  Outcome r = run("{\"cmd\": \"plugin:window|is_maximized\"}\n", "", dir / "quorvel-invoke");
  EXPECT_EQ(r.exit_code, 0) << r.stderr_text;
  ASSERT_EQ(r.lines.size(), 1u);
  EXPECT_EQ(Json::parse(r.lines[0]), (Json{{"ok", false}}));
  EXPECT_TRUE(fs::is_directory(dir / "data"));
  // The page's own store files stay in the roaming folder in both modes; the native data
  // directory does not.
  EXPECT_FALSE(fs::exists(root_ / "xdg" / "app.quorvel.desktop" / "tasks.sqlite3"));
}

TEST_F(QuorvelInvoke, UnusableDataDirectoryIsFatal) {
  std::ofstream(root_ / "file") << "x";
  Outcome r = run("{\"cmd\": \"x\"}\n", "XDG_DATA_HOME='" + (root_ / "file").string() + "'");
  EXPECT_EQ(r.exit_code, 101);
  EXPECT_TRUE(r.lines.empty());
  EXPECT_TRUE(r.stderr_text.starts_with(
      "failed to determine application data directory: \"failed to create app data directory: "))
      << r.stderr_text;
}

}  // namespace
